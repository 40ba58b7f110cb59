#include "WrappedLabel.h"

#include <QEvent>

#include <algorithm>
#include <span>

WrappedLabel::WrappedLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent) {
    setWordWrap(true);
}

int WrappedLabel::heightForWidth(int width) const {
    // QLabel::setText is not virtual: a text set since is seen here.
    if (m_measuredText != text()) {
        m_known = 0;
        m_measuredText = text();
    }
    const auto known = std::span(m_heights).first(m_known);
    const auto found = std::ranges::find(known, width, &std::pair<int, int>::first);
    if (found != known.end())
        return found->second;
    const int height = QLabel::heightForWidth(width);
    // The oldest width gives way.
    if (m_known == m_heights.size())
        std::ranges::rotate(m_heights, m_heights.begin() + 1);
    else
        ++m_known;
    m_heights[m_known - 1] = {width, height};
    return height;
}

void WrappedLabel::changeEvent(QEvent *event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
        m_known = 0;
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}
