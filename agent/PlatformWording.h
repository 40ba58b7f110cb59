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
    u"Vérification de ce Mac",
    u"Installer sur ce Mac",
    u"Ce Mac est jumelé à Vesk.",
    u"Jumelez ce Mac",
    u"Vérifiez la connexion Internet de ce Mac, puis réessayez.",
    u"Il démarre avec votre session macOS.",
};

inline constexpr PlatformWording otherWording = {
    u"Vérification de cet ordinateur",
    u"Installer sur cet ordinateur",
    u"Cet ordinateur est jumelé à Vesk.",
    u"Jumelez cet ordinateur",
    u"Vérifiez la connexion Internet de cet ordinateur, puis réessayez.",
    u"Il démarre avec votre session.",
};

// The wording of the system this program is built for.
#if defined(__APPLE__)
inline constexpr const PlatformWording &wording = macWording;
#else
inline constexpr const PlatformWording &wording = otherWording;
#endif
