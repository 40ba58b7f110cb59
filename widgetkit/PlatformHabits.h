#pragma once

class QPushButton;
class QWidget;

// Where desktops differ in how their own programs' controls behave, the window does as the
// system it runs on does. The build picks that system's file: PlatformHabitsApple.cpp on macOS,
// PlatformHabitsLinux.cpp elsewhere.
namespace WidgetKit::PlatformHabits {

// On macOS, as in the system's own programs and under Qt's macOS style: Tab reaches `button`
// only when the user has turned keyboard navigation (Full Keyboard Access) on, which Qt reads
// from the system; a click leaves the focus where it was; the pointer keeps its arrow. Elsewhere
// Tab and clicks give it the focus, and the pointer turns to a pointing hand over it.
void applyToButton(QPushButton *button);

// On macOS, ⌘W (the system's Close shortcut) asks `window` to close, exactly as its close button
// does. Elsewhere nothing: the desktop's own shortcut for closing a window goes through the
// window manager, which closes it as its close button does.
void addCloseShortcut(QWidget *window);

} // namespace WidgetKit::PlatformHabits
