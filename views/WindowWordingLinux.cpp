#include "WindowWording.h"

const WindowWording windowWording = {
    .checking = u"Vérification de cet ordinateur",
    .installHere = u"Installer sur cet ordinateur",
    .paired = u"Cet ordinateur est jumelé à Vesk.",
    .pairThis = u"Jumelez cet ordinateur",
    .startsWithSession = u"Il démarre avec votre session.",
};
