#pragma once

#include <QtGlobal>

#include <chrono>

class QDBusConnection;

// The factor by which a desktop asks its programs to draw text larger than their fonts' sizes
// (GNOME's Large Text). Under X11 the desktop applies it to the resolution of the fonts, which
// Qt follows; under Wayland each program reads it from the desktop's settings portal.
namespace DesktopTextScale {

// The factor that the platform leaves the program to apply: the settings portal's under
// Wayland, 1 anywhere else. Call it once the QApplication exists.
[[nodiscard]] qreal unapplied();

// Linux only: the factor that the settings portal on `bus` gives. 1 when there is no portal or no
// factor, when the factor is not one the desktop's own settings allow, or when no answer comes
// within `timeout`: the program then starts at the desktop's font size, as it would without one.
[[nodiscard]] qreal fromSettingsPortal(const QDBusConnection &bus,
                                       std::chrono::milliseconds timeout);

} // namespace DesktopTextScale
