#pragma once

#include <QLabel>

#include <array>
#include <cstddef>
#include <utility>

// A word-wrapped label that lays its text out once for each width it is asked about. A layout
// asks a wrapped label its height at the same width again and again, while it places its rows
// and each time the window fits its content, and QLabel lays the whole text out for each
// question. The heights are kept until the text, the font, the style or the contents margins
// change; the margin, indent and alignment, which change with no event, are set before the
// label is first measured.
class WrappedLabel : public QLabel {
    Q_OBJECT

public:
    explicit WrappedLabel(const QString &text = {}, QWidget *parent = nullptr);

    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    // Width and height pairs, the latest last: a row is asked about one width, or two while the
    // window fits a change of screen.
    mutable std::array<std::pair<int, int>, 4> m_heights{};
    mutable std::size_t m_known = 0;
    mutable QString m_measuredText;
};
