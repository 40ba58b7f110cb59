#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

#include <cstdint>

class QPainter;

// The few pictures the window uses, drawn as vectors so that they stay crisp at every scale.
namespace WidgetKit::Symbol {

enum class Kind : std::uint8_t { printer, exclamationCircle, checkmarkCircleFill };

// Draws the symbol centred in `bounds`, as large as fits, in `color`.
void paint(QPainter &painter, const QRectF &bounds, Kind kind, const QColor &color);

// The program's icon, drawn from the SVG file that the desktop shows: a printer on a rounded
// `forest` square.
QIcon applicationIcon();

} // namespace WidgetKit::Symbol
