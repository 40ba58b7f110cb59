#pragma once

#include "Symbol.h"

#include <QWidget>

class QLabel;

namespace WidgetKit {

// A symbol followed by a text, like a label with an icon. The symbol is painted by this widget
// rather than shown by a child, so assistive technology reads the text alone.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(Symbol::Kind kind, const QColor &color, const QFont &font,
                QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] QLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol::Kind m_kind;
    QColor m_color;
    QLabel *m_label;
    QRect m_symbolRect;
};

} // namespace WidgetKit
