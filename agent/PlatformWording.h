#pragma once

// The six sentences that name the computer. On macOS they say "ce Mac", as the program was first
// written for it; on every other system, "cet ordinateur". Each is a whole sentence, chosen here
// when the program is built, never put together from pieces.
struct PlatformWording {
    const char16_t *checking;
    const char16_t *installHere;
    const char16_t *paired;
    const char16_t *pairThis;
    const char16_t *checkConnection;
    const char16_t *startsWithSession;
};

inline constexpr PlatformWording macWording = {
    .checking = u"Vérification de ce Mac",
    .installHere = u"Installer sur ce Mac",
    .paired = u"Ce Mac est jumelé à Vesk.",
    .pairThis = u"Jumelez ce Mac",
    .checkConnection = u"Vérifiez la connexion Internet de ce Mac, puis réessayez.",
    .startsWithSession = u"Il démarre avec votre session macOS.",
};

inline constexpr PlatformWording otherWording = {
    .checking = u"Vérification de cet ordinateur",
    .installHere = u"Installer sur cet ordinateur",
    .paired = u"Cet ordinateur est jumelé à Vesk.",
    .pairThis = u"Jumelez cet ordinateur",
    .checkConnection = u"Vérifiez la connexion Internet de cet ordinateur, puis réessayez.",
    .startsWithSession = u"Il démarre avec votre session.",
};

// The wording of the system this program is built for.
#if defined(__APPLE__)
inline constexpr const PlatformWording &wording = macWording;
#else
inline constexpr const PlatformWording &wording = otherWording;
#endif
