#include "Symbol.h"
#include "Theme.h"

#include <QImage>
#include <QPainter>
#include <QTest>

// The application's icon comes from an SVG file built into the program; a missing or unreadable
// file would leave it blank without a word.
class SymbolTest : public QObject {
    Q_OBJECT

private slots:
    void applicationIconIsDrawn_data();
    void applicationIconIsDrawn();
};

void SymbolTest::applicationIconIsDrawn_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<QPointF>("where");
    QTest::addColumn<QColor>("color");

    for (const int side : {64, 256}) {
        // On a 24-unit grid: the tile below the printer, and the top edge of its paper.
        QTest::addRow("%d px, tile", side) << side << QPointF(6, 19) << Theme::forest;
        QTest::addRow("%d px, printer", side) << side << QPointF(12, 6.9) << Theme::lime;
    }
}

void SymbolTest::applicationIconIsDrawn() {
    QFETCH(int, side);
    QFETCH(QPointF, where);
    QFETCH(QColor, color);

    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbol::applicationIcon().paint(&painter, image.rect());
    painter.end();

    const QColor seen = image.pixelColor((where * side / 24).toPoint());
    const auto near = [](int a, int b) { return qAbs(a - b) <= 3; };
    QVERIFY2(near(seen.red(), color.red()) && near(seen.green(), color.green()) &&
                 near(seen.blue(), color.blue()) && seen.alpha() == 255,
             qPrintable(seen.name(QColor::HexArgb)));
}

QTEST_MAIN(SymbolTest)
#include "SymbolTest.moc"
