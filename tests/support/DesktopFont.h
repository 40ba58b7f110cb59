#pragma once

#include <QFont>
#include <QStringList>

// The desktop's general font, as a desktop's platform theme hands it to the program, for the
// window tests. The tests run with a font configuration of their own (fonts.conf), so the
// families they name are the ones drawn, whatever the machine prefers.
namespace DesktopFont {

// The sans families desktops ship as their own: DejaVu Sans, Noto Sans (KDE and many systems),
// Cantarell (GNOME) and Liberation Sans (the metrics of the Mac's Helvetica family).
const QStringList &families();

// Makes `family` at `points` the application's font and the one the window's type follows, as
// the program does at start. Fails the test, or on macOS skips it, when the family is not
// installed. Returns whether the test may go on.
[[nodiscard]] bool use(const QString &family, qreal points);
// The same at the window's own body size, 13 pixels, where the type keeps its given sizes.
[[nodiscard]] bool useAtBodySize(const QString &family);
// Back to the tests' default family at the body size.
void reset();

} // namespace DesktopFont
