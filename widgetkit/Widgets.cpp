#include "Widgets.h"

#include "FittedWindow.h"
#include "PlatformHabits.h"
#include "Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace WidgetKit::Widgets {

namespace {
constexpr int cornerRadius = 7;
} // namespace

QLabel *label(const QString &text, const QFont &font, const QColor &color, const char *name,
              QWidget *parent) {
    auto *result = new QLabel(text, parent);
    result->setWordWrap(true);
    result->setObjectName(QLatin1String(name));
    result->setFont(font);
    result->setTextFormat(Qt::PlainText);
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

namespace {

// The focused button gets a ring outside its fill, with a gap of white between them, in the room
// its margin keeps free, so that focus shows against the white around it and the button
// keeps its own colour.
class ProminentButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override {
        QPushButton::paintEvent(event);
        if (!showsFocusRing(this))
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::focusRing, focusRingWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = focusRingWidth / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                cornerRadius + ringMargin - inset,
                                cornerRadius + ringMargin - inset);
    }

private:
    static constexpr qreal focusRingWidth = 2;
};

} // namespace

QPushButton *prominentButton(const QString &title, const char *name, QWidget *parent) {
    auto *button = new ProminentButton(title, parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(Theme::font(Theme::TextStyle::body, QFont::Medium));
    PlatformHabits::applyToButton(button);
    const QColor green = Theme::green;
    // No outline: the style's own focus rectangle would draw a box behind the title.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; outline: none;"
                       " border-radius: %4px; padding: 7px 16px; min-height: %7px; margin: %5px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:disabled { background: %6; color: rgba(255, 255, 255, 0.75); }")
            .arg(green.name(), green.lighter(115).name(), Theme::forest.name(),
                 QString::number(cornerRadius), QString::number(ringMargin),
                 QStringLiteral("rgba(%1, %2, %3, 0.32)")
                     .arg(green.red())
                     .arg(green.green())
                     .arg(green.blue()),
                 QString::number(Theme::scaled(18))));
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

bool showsFocusRing(const QWidget *widget) {
    if (!widget->hasFocus())
        return false;
    if (const auto *window = qobject_cast<const FittedWindow *>(widget->window()))
        return window->showsFocusRings();
    return widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

QString spoken(const QStringList &texts) {
    QString result;
    for (const QString &text : texts) {
        if (text.isEmpty())
            continue;
        if (!result.isEmpty())
            result += QLatin1Char(' ');
        result += text;
        if (!text.endsWith(QLatin1Char('.')))
            result += QLatin1Char('.');
    }
    return result;
}

QVBoxLayout *sectionColumn(QWidget *section) {
    auto *column = new QVBoxLayout(section);
    column->setObjectName(QStringLiteral("sectionColumn"));
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    return column;
}

} // namespace WidgetKit::Widgets
