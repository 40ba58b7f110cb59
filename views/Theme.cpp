#include "Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStyle>
#include <QStyleFactory>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

qreal scale = 1;

// The weight nearest to `weight` among the styles of the family that the system font resolves
// to. Qt draws a weight the family lacks in its nearest one, yet loads a font of its own for
// every weight asked for, each costing a match and a substitution in the system's font
// configuration: a medium drawn as the family's regular then shares the regular's font.
QFont::Weight nearestWeight(QFont::Weight weight) {
    // The system font is loaded anyway: every line edit lays its text out in it as it is made.
    const QString family = QFontInfo(QFont()).family();
    static QString knownFamily;
    static QList<int> weights;
    if (family != knownFamily) {
        knownFamily = family;
        weights.clear();
        for (const QString &style : QFontDatabase::styles(family))
            weights.append(QFontDatabase::weight(family, style));
    }
    QFont::Weight nearest = weight;
    int distance = std::numeric_limits<int>::max();
    for (const int available : std::as_const(weights)) {
        if (available > 0 && std::abs(available - weight) < distance) {
            distance = std::abs(available - weight);
            nearest = QFont::Weight(available);
        }
    }
    return nearest;
}

} // namespace

QPalette Theme::lightPalette() {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = fusion ? fusion->standardPalette() : QPalette(Qt::white);
    palette.setColor(QPalette::Window, white);
    palette.setColor(QPalette::Base, white);
    // The texts of enabled widgets only: disabled ones, such as the code field's menu entries
    // that have nothing to act on, keep the style's grey.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, Qt::black);
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::PlaceholderText, placeholderText);
    }
    return palette;
}

void Theme::applyToApplication() {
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
    followDesktopFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

void Theme::followDesktopFont(const QFont &desktopFont) {
    // In the device-independent pixels the window is laid out in, at the resolution the desktop
    // sets for its fonts: a whole-window scale factor changes neither.
    const int desktopPixels = QFontInfo(desktopFont).pixelSize();
    scale = std::max<qreal>(1, qreal(desktopPixels) / TextStyle::body);
}

qreal Theme::typeScale() {
    return scale;
}

int Theme::scaled(int length) {
    return int(std::lround(length * scale));
}

QFont Theme::font(int pixelSize, QFont::Weight weight) {
    QFont result;
    result.setPixelSize(scaled(pixelSize));
    result.setWeight(nearestWeight(weight));
    return result;
}
