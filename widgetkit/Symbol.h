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

// An icon drawn from the SVG file `file` at whatever size is asked for, on a clear background.
QIcon svgIcon(const QString &file);

} // namespace WidgetKit::Symbol
