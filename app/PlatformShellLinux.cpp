#include "PlatformShell.h"

#include <QApplication>
#include <QIcon>
#include <QMenuBar>

ApplicationMenu::ApplicationMenu() = default;

ApplicationMenu::~ApplicationMenu() = default;

void PlatformShell::setApplicationIcon(const QIcon &icon) {
    QApplication::setWindowIcon(icon);
}
