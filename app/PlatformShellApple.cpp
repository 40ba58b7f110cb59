#include "PlatformShell.h"

#include <QIcon>
#include <QMenuBar>

// Qt's cocoa platform creates its native menu bar for this one at once, moves the application
// menu into it and translates that menu's titles; it does so again each time the focus moves to
// another window.
ApplicationMenu::ApplicationMenu()
    : m_menuBar(std::make_unique<QMenuBar>()) {}

ApplicationMenu::~ApplicationMenu() = default;

void PlatformShell::setApplicationIcon(const QIcon & /*icon*/) {}
