#pragma once

#include <QBasicTimer>
#include <QWidget>

namespace WidgetKit {

// An indeterminate progress indicator: spokes turning round, as long as it is on screen.
// Assistive technology finds a busy progress bar named by its accessible name, which says what
// is under way; it can hold the focus, so that a screen reader announces that work when it
// begins.
class BusyIndicator : public QWidget {
    Q_OBJECT

public:
    explicit BusyIndicator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QBasicTimer m_timer;
    int m_step = 0;
};

} // namespace WidgetKit
