#pragma once

#include "WindowWording.h"

#include <QString>

// What the window says above every screen, its title, which the banner shows too, and the
// banner's subtitle; and the progress line of its first screen, which the program's launch
// shows.
namespace WindowTexts {

inline QString title() {
    return QStringLiteral(u"Agent d’impression Vesk");
}

inline QString bannerSubtitle() {
    return QString::fromUtf16(windowWording.installHere);
}

inline QString checking() {
    return QString::fromUtf16(windowWording.checking);
}

} // namespace WindowTexts
