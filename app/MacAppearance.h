#pragma once

// The window is drawn light whatever the desktop's theme. On macOS the system draws the window's
// frame and title bar after the application's appearance, which this makes light too. Call it
// once the QApplication exists; elsewhere it does nothing.
void forceLightAppearance();
