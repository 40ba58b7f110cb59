#include "Theme.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTest>

// The type scale asks for a weight the desktop's family has, so that a weight drawn with
// another face shares that face's font. Its text must look as it would with the weight asked
// for: the same face, no bolder and no lighter.
namespace {

QImage drawn(const QFont &font) {
    QImage image(240, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral(u"Installer l’agent d’impression"));
    return image;
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    void fontKeepsTheFaceOfItsWeight_data();
    void fontKeepsTheFaceOfItsWeight();
};

void ThemeTest::fontKeepsTheFaceOfItsWeight_data() {
    QTest::addColumn<QFont::Weight>("weight");
    QTest::newRow("normal") << QFont::Normal;
    QTest::newRow("medium") << QFont::Medium;
    QTest::newRow("demibold") << QFont::DemiBold;
    QTest::newRow("bold") << QFont::Bold;
}

void ThemeTest::fontKeepsTheFaceOfItsWeight() {
    QFETCH(QFont::Weight, weight);
    QFont asked;
    asked.setPixelSize(13);
    asked.setWeight(weight);
    const QFont given = Theme::font(13, weight);
    QCOMPARE(QFontInfo(given).family(), QFontInfo(asked).family());
    QCOMPARE(QFontInfo(given).styleName(), QFontInfo(asked).styleName());
    QCOMPARE(drawn(given), drawn(asked));
}

QTEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
