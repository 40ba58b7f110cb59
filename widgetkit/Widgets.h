#pragma once

// The window's widget kit: its frame (FittedWindow, with the banner), its colours and type, its
// pictures, and the small widgets its screens are built from. It knows nothing of the installer,
// the agent or the program's texts: the screens give it what to show. It links Qt only.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <initializer_list>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Small builders shared by the window's sections.
namespace WidgetKit::Widgets {

// A word-wrapped plain-text label in a font and colour.
QLabel *label(const QString &text, const QFont &font, const QColor &color, const char *name,
              QWidget *parent);

// A vertical stack of `items`, 7 apart.
QWidget *stack(const char *name, QWidget *parent, std::initializer_list<QWidget *> items);

// A bordered prominent button in the large size, coloured by `green`. Its widget is
// `ringMargin` larger than its fill on every side, where the focus ring is drawn.
QPushButton *prominentButton(const QString &title, const char *name, QWidget *parent);
inline constexpr int ringMargin = 4;

// `button` at the trailing edge of a row of its own.
QWidget *buttonRow(QPushButton *button, const char *name, QWidget *parent);

// Whether `widget` draws its focus ring: it has the focus, and the keyboard moved the focus in
// its window since the last click there, as desktops show focus (FittedWindow keeps track).
[[nodiscard]] bool showsFocusRing(const QWidget *widget);

// The texts of a screen as one description for a screen reader: each ends as a sentence, so
// that speech pauses between them.
QString spoken(const QStringList &texts);

// A column of rows 18 apart with no margin of its own: a section's rows then sit in the
// window's content column as if they were its own. Named "sectionColumn", so that what reads
// the window can tell a section from a row.
QVBoxLayout *sectionColumn(QWidget *section);

} // namespace WidgetKit::Widgets
