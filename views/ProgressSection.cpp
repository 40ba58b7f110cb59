#include "ProgressSection.h"

#include "BusyIndicator.h"
#include "Theme.h"
#include "Widgets.h"

#include <QLabel>
#include <QVBoxLayout>

ProgressSection::ProgressSection(QWidget *parent)
    : QWidget(parent)
    , m_indicator(new BusyIndicator(this))
    , m_label(Widgets::label({}, Theme::font(Theme::TextStyle::body), Qt::black, "progressLabel",
                             this)) {
    setObjectName(QStringLiteral("progressRow"));
    setMinimumHeight(185);
    m_label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(m_indicator, 0, Qt::AlignHCenter);
    layout->addWidget(m_label);
    layout->addStretch(1);
    setFocusProxy(m_indicator);
}

void ProgressSection::setActivity(const QString &activity) {
    m_label->setText(activity);
    m_indicator->setAccessibleName(activity);
}
