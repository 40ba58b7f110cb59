#include "ProgressSection.h"

#include "BusyIndicator.h"
#include "Theme.h"
#include "Widgets.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace WidgetKit;

namespace {
constexpr int indicatorRow = 1; // after the stretch above
} // namespace

ProgressSection::ProgressSection(QWidget *parent)
    : QWidget(parent)
    , m_label(
          Widgets::label({}, Theme::font(Theme::TextStyle::body), Qt::black, "progressLabel", this))
    , m_note(Widgets::label({}, Theme::font(Theme::TextStyle::body), Theme::secondaryText,
                            "progressNote", this)) {
    setObjectName(QStringLiteral("progressRow"));
    setMinimumHeight(185);
    m_label->setAlignment(Qt::AlignCenter);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(m_label);
    layout->addWidget(m_note);
    layout->addStretch(1);
}

void ProgressSection::setNote(const QString &note) {
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    // Said by a screen reader with the indicator that holds the focus.
    for (BusyIndicator *indicator : std::as_const(m_indicators))
        indicator->setAccessibleDescription(note);
}

void ProgressSection::setActivity(const QString &activity) {
    m_label->setText(activity);
    // No work under way: the section is hidden, and the indicator last shown stays for it.
    if (activity.isEmpty())
        return;
    BusyIndicator *next = m_indicators.value(activity);
    if (next != nullptr && next == m_indicator)
        return;
    if (next == nullptr) {
        next = new BusyIndicator(this);
        next->setAccessibleName(activity);
        next->hide();
        static_cast<QVBoxLayout *>(layout())->insertWidget(indicatorRow, next, 0, Qt::AlignHCenter);
        m_indicators.insert(activity, next);
    }
    // The new indicator is shown and focused before the old one goes, so the focus never
    // passes through anything else.
    next->show();
    if (m_indicator != nullptr && m_indicator->hasFocus())
        next->setFocus(Qt::OtherFocusReason);
    if (m_indicator != nullptr)
        m_indicator->hide();
    m_indicator = next;
    setFocusProxy(next);
}
