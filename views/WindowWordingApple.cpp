#include "WindowWording.h"

const WindowWording windowWording = {
    .checking = u"Vérification de ce Mac",
    .installHere = u"Installer sur ce Mac",
    .paired = u"Ce Mac est jumelé à Vesk.",
    .pairThis = u"Jumelez ce Mac",
    .startsWithSession = u"Il démarre avec votre session macOS.",
};
