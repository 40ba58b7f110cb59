#pragma once

#include <QWidget>

class QPushButton;

// The screen of phase `finished`: the agent is installed, what to do next in Vesk, and the
// button that asks to end the program.
class CompletionScreen : public QWidget {
    Q_OBJECT

public:
    explicit CompletionScreen(QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *finishButton() const { return m_finishButton; }

signals:
    void finishRequested();

private:
    QPushButton *m_finishButton;
};
