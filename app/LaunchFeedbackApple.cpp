#include "LaunchFeedback.h"

// A Mac program is launched by Launch Services, which ends its own feedback.

void LaunchFeedback::windowShown(QWindow *) const {}

void LaunchFeedback::endLaunch(QWindow *, const QByteArray &) {}

void LaunchFeedback::bringForward(QWindow *, const QByteArray &) {}
