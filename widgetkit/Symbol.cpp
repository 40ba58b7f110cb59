#include "Symbol.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace WidgetKit {

namespace {

// All symbols are laid out on a 24 × 24 grid and scaled to the target square.
constexpr qreal grid = 24.0;

void paintPrinter(QPainter &painter, const QColor &color) {
    QPen pen(color, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Paper going in at the top.
    painter.drawPolyline(QPolygonF{{7, 8.5}, {7, 3.5}, {17, 3.5}, {17, 8.5}});
    // The body.
    painter.drawRoundedRect(QRectF(3, 8.5, 18, 9), 2.2, 2.2);
    // The printed sheet coming out.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(7, 14, 10, 6.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(17.6, 11.4), 1.0, 1.0);
}

void paintExclamationCircle(QPainter &painter, const QColor &color) {
    painter.setPen(QPen(color, 1.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(12, 12), 9.8, 9.8);
    painter.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(12, 6.8), QPointF(12, 13.2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(12, 17), 1.35, 1.35);
}

void paintCheckmarkCircleFill(QPainter &painter, const QColor &color) {
    QPainterPath check;
    check.moveTo(7.2, 12.4);
    check.lineTo(10.6, 15.8);
    check.lineTo(16.9, 8.6);
    const QPainterPath mark =
        QPainterPathStroker(QPen(Qt::black, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin))
            .createStroke(check);
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 10.5, 10.5);
    // The check mark is cut out of the disc, so it shows whatever lies behind.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(disc.subtracted(mark));
}

// An icon drawn from an SVG file at whatever size is asked for.
class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(const QString &file)
        : m_file(file)
        , m_renderer(file) {
        m_renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override {
        m_renderer.render(painter, rect);
    }
    // QIconEngine's own paints into a pixmap it never clears, so the rounded tile's corners
    // would show whatever that memory held.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, image.rect(), mode, state);
        painter.end();
        return QPixmap::fromImage(std::move(image));
    }
    [[nodiscard]] QIconEngine *clone() const override { return new SvgIconEngine(m_file); }

private:
    QString m_file;
    QSvgRenderer m_renderer;
};

} // namespace

void Symbol::paint(QPainter &painter, const QRectF &bounds, Kind kind, const QColor &color) {
    const qreal side = qMin(bounds.width(), bounds.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(bounds.center().x() - side / 2, bounds.center().y() - side / 2);
    painter.scale(side / grid, side / grid);
    switch (kind) {
    case Kind::printer:
        paintPrinter(painter, color);
        break;
    case Kind::exclamationCircle:
        paintExclamationCircle(painter, color);
        break;
    case Kind::checkmarkCircleFill:
        paintCheckmarkCircleFill(painter, color);
        break;
    }
    painter.restore();
}

QIcon Symbol::svgIcon(const QString &file) {
    return QIcon(new SvgIconEngine(file));
}

} // namespace WidgetKit
