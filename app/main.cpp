#include "InstallerApp.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    // Before anything else: a close request that comes while Qt starts is kept for the window.
    CloseSignals::catchFromNowOn();
    QApplication application(argc, argv);
    InstallerApp program;
    return program.exec();
}
