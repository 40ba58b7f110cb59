#include "SingleInstance.h"

// Opening the application again, from the Finder or the Dock, brings the running one forward:
// the system does it, and a second process never starts.

SingleInstance::SingleInstance(const LaunchFeedback &launch) {
    Q_UNUSED(launch);
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::serve(QWidget &window) {
    Q_UNUSED(window);
}
