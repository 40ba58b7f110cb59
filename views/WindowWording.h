#pragma once

// The window's sentences that name the computer. On macOS they say "ce Mac", as the program was
// first written for it; on every other system, "cet ordinateur". Each is a whole sentence, never
// put together from pieces. Each system's are in a file of their own, which the build chooses:
// WindowWordingApple.cpp or WindowWordingLinux.cpp.
struct WindowWording {
    const char16_t *checking;
    const char16_t *installHere;
    const char16_t *paired;
    const char16_t *pairThis;
    const char16_t *startsWithSession;
};

// The wording of the system this program is built for.
extern const WindowWording windowWording;
