#pragma once

#include <QByteArrayList>
#include <QColor>
#include <QFont>
#include <QPalette>

// Colours and type of the window, in one place. Lengths and font sizes are device-independent
// pixels, so the 530-wide window keeps the proportions of its text on every screen.
namespace WidgetKit::Theme {

inline const QColor green = QColor(0x2b, 0x4f, 0x38);
inline const QColor forest = QColor(0x1c, 0x38, 0x26);
inline const QColor lime = QColor(0xd1, 0xe8, 0x9e);
inline const QColor surface = QColor(0xf2, 0xf7, 0xf0);
inline const QColor white = QColor(255, 255, 255);
// Dimmed secondary text, and the red of failures, each at least 4.5:1 against white.
inline const QColor secondaryText = QColor(0x5e, 0x5e, 0x5e);
inline const QColor red = QColor(0xd7, 0x00, 0x15);
// The placeholder, as readable as any text (5:1), and a field's border, 3.4:1 against white.
inline const QColor placeholderText = QColor(0x6e, 0x6e, 0x6e);
inline const QColor fieldBorder = QColor(0x8a, 0x8a, 0x8a);
// Rings of the focused control, drawn on white: 13:1.
inline const QColor focusRing = forest;

// Sizes of the named text styles, as the desktop they come from sets them by default.
namespace TextStyle {
inline constexpr int title2 = 17;
inline constexpr int title3 = 15;
inline constexpr int headline = 13; // bold
inline constexpr int body = 13;
} // namespace TextStyle

// The window's palette: light whatever the desktop's theme.
[[nodiscard]] QPalette lightPalette();

// Sets the application's style and light palette, then follows the desktop's font, drawn
// `textScale` times larger where the desktop asks for larger text and the platform has not
// applied it already: Qt's own texts, such as the code field's menu, grow with it. Before any
// window is built.
void applyToApplication(qreal textScale = 1);

// The environment variables applyToApplication set for Qt, which whatever the application
// starts should not inherit.
[[nodiscard]] QByteArrayList variablesSetForQt();

// The type follows the desktop's general font: when that is larger than `TextStyle::body`,
// every size of the window's type scale grows in the same proportion; it never shrinks below
// the sizes given here. Set once, before the window is built.
void followDesktopFont(const QFont &desktopFont);
[[nodiscard]] qreal typeScale();

// The banner keeps its shape at the sizes desktops set by default, up to 11 points (15
// pixels): it grows only with a font chosen to be larger than that, in the same proportion.
[[nodiscard]] qreal bannerScale();

// A length that grows with the type: what holds text, and the pictures beside it.
[[nodiscard]] int scaled(int length, qreal scale = typeScale());

// A system font of the given pixel size, as set for the default desktop font, and weight.
[[nodiscard]] QFont font(int pixelSize, QFont::Weight weight = QFont::Normal,
                         qreal scale = typeScale());

// The system's monospaced face at the given pixel size and weight: on macOS its monospaced
// design (SF Mono), elsewhere the desktop's "monospace" family. The build picks the system's
// file: MonospacedFontApple.mm or MonospacedFontLinux.cpp.
[[nodiscard]] QFont monospacedFont(int pixelSize, QFont::Weight weight, qreal scale = typeScale());

} // namespace WidgetKit::Theme
