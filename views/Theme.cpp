#include "Theme.h"

#include <QFontInfo>

#include <cmath>

namespace {
qreal scale = 1;
} // namespace

QPalette Theme::lightPalette() {
    // Every role written out: a style's standard palette follows the desktop's colour scheme,
    // so that a palette built on it would carry a dark desktop's shades, such as the dark
    // etching under the greyed entries of the code field's menu.
    const QColor button(0xef, 0xef, 0xef);
    const QColor disabledText(0xbe, 0xbe, 0xbe);
    QPalette palette(Qt::black, button, white, QColor(0x9f, 0x9f, 0x9f), QColor(0xb8, 0xb8, 0xb8),
                     Qt::black, white, white, white);
    palette.setColor(QPalette::Midlight, QColor(0xca, 0xca, 0xca));
    palette.setColor(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    palette.setColor(QPalette::HighlightedText, white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::AlternateBase, QColor(0xf7, 0xf7, 0xf7));
    palette.setColor(QPalette::Link, QColor(0x00, 0x00, 0xff));
    palette.setColor(QPalette::LinkVisited, QColor(0xff, 0x00, 0xff));
    palette.setColor(QPalette::PlaceholderText, placeholderText);
    // Disabled widgets, such as the code field's menu entries that have nothing to act on, in
    // the greys of Qt's own light palette.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Dark})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Shadow, QColor(0xb1, 0xb1, 0xb1));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x91, 0x91, 0x91));
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    return palette;
}

void Theme::followDesktopFont(const QFont &desktopFont) {
    // In the device-independent pixels the window is laid out in, at the resolution the desktop
    // sets for its fonts: a whole-window scale factor changes neither.
    const int desktopPixels = QFontInfo(desktopFont).pixelSize();
    scale = std::max<qreal>(1, static_cast<qreal>(desktopPixels) / TextStyle::body);
}

qreal Theme::typeScale() {
    return scale;
}

int Theme::scaled(int length) {
    return static_cast<int>(std::lround(length * scale));
}

QFont Theme::font(int pixelSize, QFont::Weight weight) {
    QFont result;
    result.setPixelSize(scaled(pixelSize));
    result.setWeight(weight);
    return result;
}
