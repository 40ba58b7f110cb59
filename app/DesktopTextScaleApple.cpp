#include "DesktopTextScale.h"

// macOS draws text at the size the user chose itself.
qreal DesktopTextScale::unapplied() {
    return 1;
}
