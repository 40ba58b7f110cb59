#include "Banner.h"

#include "Symbol.h"
#include "Theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace WidgetKit {

namespace {
// The pictures keep up with the type beside them.
constexpr int iconSide = 62;
constexpr int printerSide = 26; // a symbol set at 23 in medium weight
constexpr int spacing = 15;
constexpr int sideMargin = 28;
constexpr int titleSize = 25;

int pictureSide(int side) {
    return Theme::scaled(side, Theme::bannerScale());
}

// A text that keeps to one line when there is room for it, and wraps when a large desktop font
// leaves none: a wrapped label would otherwise ask for a narrow, taller shape of its own.
class BannerText : public QLabel {
public:
    explicit BannerText(const QString &text, QWidget *parent)
        : QLabel(text, parent) {
        setWordWrap(true);
    }

    [[nodiscard]] QSize sizeHint() const override {
        // The width at which the text lays out on one line: its metrics' advance, or a little
        // more where the layout places letters at fractions of a pixel past it.
        const int oneLine = heightForWidth(QWIDGETSIZE_MAX);
        int width = fontMetrics().horizontalAdvance(text()) + 1;
        for (const int most = width + fontMetrics().height();
             width < most && heightForWidth(width) > oneLine; ++width) {
        }
        return {width, heightForWidth(width)};
    }
};

} // namespace

Banner::Banner(const QIcon &icon, const QString &title, const QString &subtitle, int width,
               QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_iconSlot(new QSpacerItem(pictureSide(iconSide), pictureSide(iconSide), QSizePolicy::Fixed,
                                 QSizePolicy::Fixed))
    , m_printerSlot(new QSpacerItem(pictureSide(printerSide), pictureSide(printerSide),
                                    QSizePolicy::Fixed, QSizePolicy::Fixed)) {
    setObjectName(QStringLiteral("banner"));

    m_title = new BannerText(title, this);
    m_title->setObjectName(QStringLiteral("bannerTitle"));

    auto *subtitleText = new BannerText(subtitle, this);
    subtitleText->setObjectName(QStringLiteral("bannerSubtitle"));
    subtitleText->setFont(Theme::font(14, QFont::Normal, Theme::bannerScale()));

    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, Theme::white);
    m_title->setPalette(titlePalette);
    QPalette subtitlePalette = subtitleText->palette();
    subtitlePalette.setColor(QPalette::WindowText, Theme::lime);
    subtitleText->setPalette(subtitlePalette);

    // Centred by stretches, not by an alignment, which would hold the block at the height of
    // unwrapped text.
    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(5);
    titleBlock->addStretch(1);
    titleBlock->addWidget(m_title);
    titleBlock->addWidget(subtitleText);
    titleBlock->addStretch(1);

    // A box layout puts no spacing next to a spacer item, and both pictures sit in one, so each
    // gap of 15 is written out.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(sideMargin, 19, sideMargin, 19);
    row->setSpacing(0);
    row->addItem(m_iconSlot);
    row->addSpacing(spacing);
    row->addLayout(titleBlock);
    row->addSpacing(spacing);
    row->addStretch(1);
    row->addSpacing(spacing);
    row->addItem(m_printerSlot);
    setWidth(width);
}

void Banner::setWidth(int width) {
    if (width == maximumWidth() && width == minimumWidth())
        return;
    setFixedWidth(width);
    QFont titleFont = Theme::font(titleSize, QFont::DemiBold, Theme::bannerScale());
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.55 * Theme::bannerScale());
    // The title keeps to one line: a font large enough, or a screen narrow enough, to leave it
    // too little room sets it smaller, down to its default size, below which it wraps.
    const int room =
        width - 2 * sideMargin - pictureSide(iconSide) - 3 * spacing - pictureSide(printerSide);
    const auto wanted = [this](const QFont &font) {
        return QFontMetrics(font).horizontalAdvance(m_title->text()) + 1;
    };
    while (titleFont.pixelSize() > titleSize && wanted(titleFont) > room) {
        titleFont.setPixelSize(titleFont.pixelSize() - 1);
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing,
                                   -0.55 * titleFont.pixelSize() / titleSize);
    }
    m_title->setFont(titleFont);
}

void Banner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::forest);
    m_icon.paint(&painter, m_iconSlot->geometry(), Qt::AlignCenter);
    Symbol::paint(painter, m_printerSlot->geometry(), Symbol::Kind::printer, Theme::lime);
}

} // namespace WidgetKit
