#pragma once

#include <QtGlobal>

// The window is drawn light whatever the desktop's theme. On macOS the system draws the window's
// frame and title bar after the application's appearance, which this makes light too. Call it
// once the QApplication exists; elsewhere it does nothing.
#if defined(Q_OS_MACOS)
void forceLightAppearance();
#else
inline void forceLightAppearance() {}
#endif
