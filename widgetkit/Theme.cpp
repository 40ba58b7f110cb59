#include "Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStyleFactory>

#include <cmath>

namespace WidgetKit {

namespace {

QByteArrayList setForQt;
qreal bodyScale = 1;
qreal bannerGrowth = 1;
// The largest desktop font of ordinary reading size, in pixels.
constexpr int ordinaryDesktopFont = 15;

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

void Theme::applyToApplication(qreal textScale) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Light everywhere, whatever the desktop's colour scheme: the window, but also what Qt
    // draws on its own, such as the code field's menu, tooltips, and the frame it draws under
    // Wayland. A platform theme may give some kinds of widget a palette of their own.
    const QPalette light = lightPalette();
    QApplication::setPalette(light);
    for (const char *kind :
         {"QMenu", "QMenuBar", "QTipLabel", "QLineEdit", "QTextEdit", "QLabel", "QAbstractButton",
          "QToolButton", "QCheckBox", "QRadioButton", "QAbstractItemView", "QHeaderView", "QTabBar",
          "QGroupBox", "QMessageBoxLabel", "QScrollBar"})
        QApplication::setPalette(light, kind);
    // The frame Qt draws under Wayland is its plain one, drawn in the application's palette,
    // unless the user chose another: in a GNOME session Qt 6.8 draws GNOME's instead, which
    // takes its colours from the desktop's colour scheme, dark in a dark style.
    if (qEnvironmentVariableIsEmpty("QT_WAYLAND_DECORATION") &&
        qputenv("QT_WAYLAND_DECORATION", "bradient"))
        setForQt.append("QT_WAYLAND_DECORATION");
    QFont desktopFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (textScale != 1) {
        if (desktopFont.pointSizeF() > 0)
            desktopFont.setPointSizeF(desktopFont.pointSizeF() * textScale);
        else
            desktopFont.setPixelSize(scaled(desktopFont.pixelSize(), textScale));
        QApplication::setFont(desktopFont);
    }
    followDesktopFont(desktopFont);
}

void Theme::followDesktopFont(const QFont &desktopFont) {
    // In the device-independent pixels the window is laid out in, at the resolution the desktop
    // sets for its fonts: a whole-window scale factor changes neither.
    const int desktopPixels = QFontInfo(desktopFont).pixelSize();
    bodyScale = std::max<qreal>(1, static_cast<qreal>(desktopPixels) / TextStyle::body);
    bannerGrowth = std::max<qreal>(1, static_cast<qreal>(desktopPixels) / ordinaryDesktopFont);
}

QByteArrayList Theme::variablesSetForQt() {
    return setForQt;
}

qreal Theme::typeScale() {
    return bodyScale;
}

qreal Theme::bannerScale() {
    return bannerGrowth;
}

int Theme::scaled(int length, qreal scale) {
    return static_cast<int>(std::lround(length * scale));
}

QFont Theme::font(int pixelSize, QFont::Weight weight, qreal scale) {
    QFont result;
    result.setPixelSize(scaled(pixelSize, scale));
    result.setWeight(weight);
    return result;
}

} // namespace WidgetKit
