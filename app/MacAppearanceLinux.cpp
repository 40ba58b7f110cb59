#include "MacAppearance.h"

// The window is drawn light by the program's own palette; the desktop draws the frame.
void forceLightAppearance() {}
