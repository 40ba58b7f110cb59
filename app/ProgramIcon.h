#pragma once

#include <QIcon>

// The program's icon, drawn from the SVG file that the desktop shows (data/), which is built into
// the program so that it needs no installed copy: a printer on a rounded `forest` square.
[[nodiscard]] QIcon programIcon();
