#pragma once

#include <QString>

// The title of the item of the application menu, the first in the Mac's menu bar, that sends
// `action`, an Objective-C selector's name such as "hide:"; empty if there is none.
QString applicationMenuTitle(const QString &action);
