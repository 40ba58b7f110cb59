#include "ProgramIcon.h"
#include "Theme.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>

using namespace WidgetKit;

// The program's icon comes from an SVG file built into the program; a missing or unreadable
// file would leave it blank without a word.
class ProgramIconTest : public QObject {
    Q_OBJECT

private slots:
    void iconIsDrawn_data();
    void iconIsDrawn();
    void iconHasClearCorners_data();
    void iconHasClearCorners();
};

void ProgramIconTest::iconIsDrawn_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<QPointF>("where");
    QTest::addColumn<QColor>("color");

    for (const int side : {64, 256}) {
        // On a 24-unit grid: the tile below the printer, and the top edge of its paper.
        QTest::addRow("%d px, tile", side) << side << QPointF(6, 19) << Theme::forest;
        QTest::addRow("%d px, printer", side) << side << QPointF(12, 6.9) << Theme::lime;
    }
}

void ProgramIconTest::iconIsDrawn() {
    QFETCH(int, side);
    QFETCH(QPointF, where);
    QFETCH(QColor, color);

    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    programIcon().paint(&painter, image.rect());
    painter.end();

    const QColor seen = image.pixelColor((where * side / 24).toPoint());
    const auto near = [](int a, int b) { return qAbs(a - b) <= 3; };
    QVERIFY2(near(seen.red(), color.red()) && near(seen.green(), color.green()) &&
                 near(seen.blue(), color.blue()) && seen.alpha() == 255,
             qPrintable(seen.name(QColor::HexArgb)));
}

void ProgramIconTest::iconHasClearCorners_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<qreal>("ratio");
    // The sizes the window manager and the task bar are given, on single and double density.
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
        for (const qreal ratio : {1.0, 2.0})
            QTest::addRow("%d px at %g", side, ratio) << side << ratio;
}

void ProgramIconTest::iconHasClearCorners() {
    QFETCH(int, side);
    QFETCH(qreal, ratio);

    // Memory that held opaque pictures of the same size, freed just before: a pixmap that is
    // not cleared shows them.
    for (int i = 0; i < 8; ++i) {
        QPixmap dirty(QSize(side, side) * ratio);
        dirty.fill(Qt::red);
    }
    const QImage image = programIcon()
                             .pixmap(QSize(side, side), ratio)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(side, side) * ratio);
    const int last = image.width() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)})
        QVERIFY2(qAlpha(image.pixel(corner)) == 0,
                 qPrintable(QStringLiteral("(%1, %2): %3")
                                .arg(corner.x())
                                .arg(corner.y())
                                .arg(image.pixelColor(corner).name(QColor::HexArgb))));
}

QTEST_MAIN(ProgramIconTest)
#include "ProgramIconTest.moc"
