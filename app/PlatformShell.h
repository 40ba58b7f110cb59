#pragma once

#include <memory>

class QIcon;
class QMenuBar;

// Where the application shell does as macOS does. The build picks that system's file:
// PlatformShellApple.cpp on macOS, PlatformShellLinux.cpp elsewhere.

// The application menu in the Mac's menu bar, in the program's language. Qt's cocoa platform
// builds that menu with English titles and puts in the translated ones (Qt's own French texts,
// "Masquer", "Quitter") only when it updates the program's menu bar, which a program without one
// never has. So this makes one, without a parent and with no menu of its own: the menu bar that
// Qt shares between all the program's windows on macOS. Make it once Qt's translations are
// installed. Elsewhere it is nothing.
class ApplicationMenu {
public:
    ApplicationMenu();
    ~ApplicationMenu();
    ApplicationMenu(const ApplicationMenu &) = delete;
    ApplicationMenu &operator=(const ApplicationMenu &) = delete;

private:
    std::unique_ptr<QMenuBar> m_menuBar;
};

namespace PlatformShell {

// Elsewhere, `icon` is the icon of the program's windows and of its entry in the task bar. On
// macOS nothing is set: the Dock then shows the bundle's own icon file, drawn for the Mac's icon
// grid, where Qt would show its own rendering of `icon` while the program runs.
void setApplicationIcon(const QIcon &icon);

} // namespace PlatformShell
