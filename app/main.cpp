#include "InstallerApp.h"
#include "SingleInstance.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    // Before anything else: a close request that comes while Qt starts is kept for the window.
    CloseSignals::catchFromNowOn();
    const LaunchFeedback launch = LaunchFeedback::fromEnvironment();
    QApplication application(argc, argv);
    // A second start in the same session brings the first one's window forward and ends.
    SingleInstance instance(launch);
    if (instance.handedOver())
        return 0;
    InstallerApp program(launch);
    instance.serve(program.window());
    return program.exec();
}
