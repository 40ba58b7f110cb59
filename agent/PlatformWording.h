#pragma once

// The sentences that name the computer or how the program came onto it. On macOS they say
// "ce Mac" and speak of the downloaded file, as the program was first written for it; on every
// other system, "cet ordinateur" and the package it is installed from. Each is a whole sentence,
// chosen here when the program is built, never put together from pieces.
struct PlatformWording {
    const char16_t *checking;
    const char16_t *installHere;
    const char16_t *paired;
    const char16_t *pairThis;
    const char16_t *checkConnection;
    const char16_t *startsWithSession;
    const char16_t *agentUnavailable;
};

inline constexpr PlatformWording macWording = {
    .checking = u"Vérification de ce Mac",
    .installHere = u"Installer sur ce Mac",
    .paired = u"Ce Mac est jumelé à Vesk.",
    .pairThis = u"Jumelez ce Mac",
    .checkConnection = u"Vérifiez la connexion Internet de ce Mac, puis réessayez.",
    .startsWithSession = u"Il démarre avec votre session macOS.",
    .agentUnavailable =
        u"L’agent ne s’est pas ouvert. Ouvrez de nouveau le fichier téléchargé pour réessayer.",
};

inline constexpr PlatformWording otherWording = {
    .checking = u"Vérification de cet ordinateur",
    .installHere = u"Installer sur cet ordinateur",
    .paired = u"Cet ordinateur est jumelé à Vesk.",
    .pairThis = u"Jumelez cet ordinateur",
    .checkConnection = u"Vérifiez la connexion Internet de cet ordinateur, puis réessayez.",
    .startsWithSession = u"Il démarre avec votre session.",
    .agentUnavailable =
        u"L’agent ne s’est pas ouvert. Réinstallez le paquet de ce programme, puis réessayez.",
};

// The wording of the system this program is built for.
#if defined(__APPLE__)
inline constexpr const PlatformWording &wording = macWording;
#else
inline constexpr const PlatformWording &wording = otherWording;
#endif
