#include "TestWindow.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>

// The window on a screen 320 pixels wide, narrower than the window's 530 (narrow-screen.json):
// it stays within the screen's room, every row and text keeps within the window, wrapped texts
// keep all their lines, and the completion screen's box keeps its margins.
Q_DECLARE_METATYPE(TestWindow::Screen)

class NarrowScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowKeepsWithinTheScreen_data();
    void windowKeepsWithinTheScreen();
};

void NarrowScreenTest::initTestCase() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().width(), 320);
}

void NarrowScreenTest::windowKeepsWithinTheScreen_data() {
    QTest::addColumn<TestWindow::Screen>("screen");
    for (const TestWindow::Screen screen : TestWindow::allScreens())
        QTest::newRow(TestWindow::name(screen)) << screen;
}

void NarrowScreenTest::windowKeepsWithinTheScreen() {
    QFETCH(TestWindow::Screen, screen);
    TestWindow window(screen);
    const int room = window.view.screen()->availableGeometry().width();
    QVERIFY2(window.view.width() <= room, qPrintable(QString::number(window.view.width())));

    for (const QWidget *widget : window.view.findChildren<QWidget *>()) {
        if (!widget->isVisible() || widget->objectName().isEmpty())
            continue;
        const int right = widget->mapTo(&window.view, QPoint(widget->width(), 0)).x();
        QVERIFY2(right <= window.view.width(),
                 qPrintable(widget->objectName() + QStringLiteral(" ends at %1").arg(right)));
        if (const auto *label = qobject_cast<const QLabel *>(widget); label && label->wordWrap())
            QVERIFY2(
                label->height() >= label->heightForWidth(label->width()),
                qPrintable(label->objectName() + QStringLiteral(" %1 high, needs %2")
                                                     .arg(label->height())
                                                     .arg(label->heightForWidth(label->width()))));
    }

    if (const QWidget *box = window.find(QStringLiteral("nextSteps")); box && box->isVisible()) {
        const auto *text = box->findChild<QLabel *>(QStringLiteral("nextStepsText"));
        const QRect inBox(text->mapTo(box, QPoint(0, 0)), text->size());
        QCOMPARE(inBox.x(), 14);
        QCOMPARE(box->width() - inBox.right() - 1, 14);
        QCOMPARE(inBox.y(), 14);
        QCOMPARE(box->height() - inBox.bottom() - 1, 14);
        // The box is narrower than at full width: its text wraps rather than runs out.
        QVERIFY(text->height() > text->fontMetrics().lineSpacing());
    }
    window.release();
}

QTEST_MAIN(NarrowScreenTest)
#include "NarrowScreenTest.moc"
