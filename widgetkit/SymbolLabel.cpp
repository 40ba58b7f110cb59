#include "SymbolLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace WidgetKit {

SymbolLabel::SymbolLabel(Symbol::Kind kind, const QColor &color, const QFont &font, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_color(color)
    , m_label(new QLabel(this)) {
    m_label->setWordWrap(true);
    m_label->setFont(font);
    m_label->setTextFormat(Qt::PlainText);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, color);
    m_label->setPalette(palette);

    // The symbol is as tall as the font's capitals plus a little, like an icon set in text.
    const int side = QFontMetrics(font).height();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A box layout puts no spacing next to a spacer, so the gap is part of the symbol's slot.
    layout->setSpacing(0);
    layout->addSpacing(side + qMax(5, side / 2));
    layout->addWidget(m_label, 1);
    m_symbolRect = QRect(0, 0, side, side);
}

void SymbolLabel::setText(const QString &text) {
    m_label->setText(text);
}

void SymbolLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Level with the first line of the text.
    const QRect first(m_symbolRect.x(), m_label->y(), m_symbolRect.width(),
                      QFontMetrics(m_label->font()).height());
    Symbol::paint(painter, first, m_kind, m_color);
}

} // namespace WidgetKit
