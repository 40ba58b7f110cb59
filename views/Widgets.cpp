#include "Widgets.h"

#include "Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Widgets {

QLabel *label(const QString &text, const QFont &font, const QColor &color, const char *name,
              QWidget *parent) {
    auto *result = new QLabel(text, parent);
    result->setObjectName(QLatin1String(name));
    result->setFont(font);
    result->setTextFormat(Qt::PlainText);
    result->setWordWrap(true);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, color);
    result->setPalette(palette);
    return result;
}

QWidget *stack(const char *name, QWidget *parent, std::initializer_list<QWidget *> items) {
    auto *result = new QWidget(parent);
    result->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(result);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    for (QWidget *item : items)
        layout->addWidget(item);
    return result;
}

QPushButton *prominentButton(const QString &title, const char *name, QWidget *parent) {
    auto *button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(Theme::font(Theme::TextStyle::body, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    const QColor green = Theme::green;
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 7px; padding: 7px 16px; min-height: 18px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:focus { border: 2px solid %4; padding: 5px 14px; }"
                       "QPushButton:disabled { background: rgba(%5, %6, %7, 0.32);"
                       " color: rgba(255, 255, 255, 0.75); }")
            .arg(green.name(), green.lighter(115).name(), Theme::forest.name(), Theme::lime.name())
            .arg(green.red())
            .arg(green.green())
            .arg(green.blue()));
    return button;
}

QWidget *buttonRow(QPushButton *button, const char *name, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(button);
    button->setParent(row);
    return row;
}

QVBoxLayout *sectionColumn(QWidget *section) {
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    return column;
}

} // namespace Widgets
