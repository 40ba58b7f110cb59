#include "PlatformHabits.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

namespace WidgetKit {

void PlatformHabits::applyToButton(QPushButton *button) {
    // Qt's macOS style gives buttons this policy (its SH_Button_FocusPolicy); the program draws
    // with Fusion, which gives them StrongFocus. With TabFocus alone, Qt's Tab order takes a
    // button only while the system's Full Keyboard Access is on, as the cocoa platform reports
    // it, and a click does not move the focus.
    button->setFocusPolicy(Qt::TabFocus);
}

void PlatformHabits::addCloseShortcut(QWidget *window) {
    auto *shortcut = new QShortcut(QKeySequence::Close, window);
    // A close request like any other: the window's own rules say whether it closes now.
    QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
}

} // namespace WidgetKit
