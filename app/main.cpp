#include "InstallerApp.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    // Before anything else: a close request that comes while Qt starts is kept for the window.
    CloseSignals::catchFromNowOn();
    const LaunchFeedback launch = LaunchFeedback::fromEnvironment();
    QApplication application(argc, argv);
    InstallerApp program(launch);
    return program.exec();
}
