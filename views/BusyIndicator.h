#pragma once

#include <QBasicTimer>
#include <QWidget>

// An indeterminate progress indicator: spokes turning round, as long as it is on screen.
// Assistive technology finds a busy progress bar named by its accessible name, which says what
// is under way; it can hold the focus, so that a screen reader announces that work when it
// begins.
class BusyIndicator : public QWidget {
    Q_OBJECT

public:
    explicit BusyIndicator(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The ring shows a focus the keyboard moved, not one a screen gave the indicator itself.
    bool m_focusFromKeyboard = false;
    QBasicTimer m_timer;
    int m_step = 0;
};
