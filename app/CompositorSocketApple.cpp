#include "CompositorSocket.h"

// A Mac program has no compositor to connect to again.
bool compositorAnswers() {
    return false;
}
