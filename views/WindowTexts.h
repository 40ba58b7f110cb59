#pragma once

#include "PlatformWording.h"

#include <QString>

// What the banner says above every screen.
namespace WindowTexts {

inline QString bannerTitle() {
    return QStringLiteral(u"Agent d’impression Vesk");
}

inline QString bannerSubtitle() {
    return QString::fromUtf16(wording.installHere);
}

} // namespace WindowTexts
