#include "WrappedLabel.h"

#include <QLabel>
#include <QTest>

#include <cstdint>

// A wrapped label keeps the heights it has measured. One that kept a height past a change of its
// text, font or style would leave a row of the window cut, or a gap below it.
class WrappedLabelTest : public QObject {
    Q_OBJECT

private slots:
    void heightFollowsEachChange_data();
    void heightFollowsEachChange();
};

namespace {

enum class Change : std::uint8_t { text, font, styleSheet, contentsMargins };

void apply(QLabel &label, Change change) {
    switch (change) {
    case Change::text:
        label.setText(label.text().repeated(4));
        break;
    case Change::font: {
        QFont larger = label.font();
        larger.setPixelSize(30);
        label.setFont(larger);
        break;
    }
    case Change::styleSheet:
        label.setStyleSheet(QStringLiteral("QLabel { padding: 12px; }"));
        break;
    case Change::contentsMargins:
        label.setContentsMargins(0, 12, 0, 12);
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Change)

void WrappedLabelTest::heightFollowsEachChange_data() {
    QTest::addColumn<Change>("change");
    QTest::newRow("text") << Change::text;
    QTest::newRow("font") << Change::font;
    QTest::newRow("style sheet") << Change::styleSheet;
    QTest::newRow("contents margins") << Change::contentsMargins;
}

void WrappedLabelTest::heightFollowsEachChange() {
    QFETCH(Change, change);
    const QString text = QStringLiteral(u"Dans Vesk, ouvrez Ressources, puis Appareils.");
    WrappedLabel label(text);
    QLabel reference(text);
    reference.setWordWrap(true);
    QFont body = label.font();
    body.setPixelSize(13);
    label.setFont(body);
    reference.setFont(body);

    // Two widths measured, each twice, as a layout asks.
    const int narrow = 120;
    const int wide = 300;
    const int narrowBefore = label.heightForWidth(narrow);
    QCOMPARE(label.heightForWidth(wide), reference.heightForWidth(wide));
    QCOMPARE(label.heightForWidth(narrow), narrowBefore);
    QCOMPARE(narrowBefore, reference.heightForWidth(narrow));

    apply(label, change);
    apply(reference, change);
    // The change must move the height, or the comparison below would prove nothing.
    QVERIFY(reference.heightForWidth(narrow) != narrowBefore);
    QCOMPARE(label.heightForWidth(narrow), reference.heightForWidth(narrow));
    QCOMPARE(label.heightForWidth(wide), reference.heightForWidth(wide));
}

QTEST_MAIN(WrappedLabelTest)
#include "WrappedLabelTest.moc"
