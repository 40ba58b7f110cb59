#include "WrappedLabel.h"

#include <QEvent>

#include <algorithm>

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
    const auto known = m_heights.begin() + m_known;
    const auto found = std::find_if(m_heights.begin(), known,
                                    [width](const auto &entry) { return entry.first == width; });
    if (found != known)
        return found->second;
    const int height = QLabel::heightForWidth(width);
    if (m_known == int(m_heights.size()))
        std::shift_left(m_heights.begin(), m_heights.end(), 1);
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
