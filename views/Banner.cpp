#include "Banner.h"

#include "PlatformWording.h"
#include "Symbol.h"
#include "Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
constexpr int iconSide = 62;
constexpr int printerSide = 26; // a symbol set at 23 in medium weight
constexpr int spacing = 15;
} // namespace

Banner::Banner(const QIcon &icon, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_iconSlot(new QSpacerItem(iconSide, iconSide, QSizePolicy::Fixed, QSizePolicy::Fixed))
    , m_printerSlot(
          new QSpacerItem(printerSide, printerSide, QSizePolicy::Fixed, QSizePolicy::Fixed)) {
    setObjectName(QStringLiteral("banner"));

    auto *title = new QLabel(QStringLiteral(u"Agent d’impression Vesk"), this);
    title->setObjectName(QStringLiteral("bannerTitle"));
    QFont titleFont = Theme::font(25, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.55);
    title->setFont(titleFont);

    auto *subtitle = new QLabel(QString::fromUtf16(wording.installHere), this);
    subtitle->setObjectName(QStringLiteral("bannerSubtitle"));
    subtitle->setFont(Theme::font(14));

    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, Theme::white);
    title->setPalette(titlePalette);
    QPalette subtitlePalette = subtitle->palette();
    subtitlePalette.setColor(QPalette::WindowText, Theme::lime);
    subtitle->setPalette(subtitlePalette);

    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(5);
    titleBlock->addWidget(title);
    titleBlock->addWidget(subtitle);

    // A box layout puts no spacing next to a spacer item, and both pictures sit in one, so each
    // gap of 15 is written out.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(28, 19, 28, 19);
    row->setSpacing(0);
    row->addItem(m_iconSlot);
    row->addSpacing(spacing);
    row->addLayout(titleBlock);
    row->setAlignment(titleBlock, Qt::AlignVCenter);
    row->addSpacing(spacing);
    row->addStretch(1);
    row->addSpacing(spacing);
    row->addItem(m_printerSlot);
}

void Banner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::forest);
    m_icon.paint(&painter, m_iconSlot->geometry(), Qt::AlignCenter);
    Symbol::paint(painter, m_printerSlot->geometry(), Symbol::Kind::printer, Theme::lime);
}
