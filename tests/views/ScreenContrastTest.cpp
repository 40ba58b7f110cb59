#include "TestWindow.h"
#include "WaitFor.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>

// WCAG 2.2 AA measured on what is drawn: every text at least 4.5:1 against what is behind it,
// every control's border and every focus indicator at least 3:1.
namespace {

using Screen = TestWindow::Screen;

double luminance(QRgb color) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(color)) + 0.7152 * channel(qGreen(color)) +
           0.0722 * channel(qBlue(color));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most of `area` has: what the text or picture in it is drawn on.
QRgb background(const QImage &image, const QRect &area) {
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    return std::ranges::max_element(counts, {}, [](const auto &count) { return count.second; })
        ->first;
}

// The contrast of the strongest pixel of `area` against its background: antialiasing only
// lightens the edges of a glyph or a line, so its core shows the colour it is drawn in.
double strongestContrast(const QImage &image, const QRect &area) {
    const QRgb behind = background(image, area);
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(image.pixel(x, y), behind));
    return best;
}

QRect areaOf(const QWidget *widget, const QWidget *window, const QRect &inner) {
    return QRect(widget->mapTo(window, inner.topLeft()), inner.size());
}

QString describe(const QWidget *widget, double ratio) {
    return widget->objectName() + QStringLiteral(": ") + QString::number(ratio, 'f', 2);
}

} // namespace

Q_DECLARE_METATYPE(TestWindow::Screen)

class ScreenContrastTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void textsAndBorders_data();
    void textsAndBorders();
    void focusIndicators_data();
    void focusIndicators();
};

void ScreenContrastTest::initTestCase() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void ScreenContrastTest::textsAndBorders_data() {
    QTest::addColumn<Screen>("screen");
    for (const Screen screen : TestWindow::allScreens())
        QTest::newRow(TestWindow::name(screen)) << screen;
}

void ScreenContrastTest::textsAndBorders() {
    QFETCH(Screen, screen);
    TestWindow window(screen);
    const QImage image = window.view.grab().toImage();
    int measured = 0;

    for (const QLabel *label : window.view.findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const double ratio =
            strongestContrast(image, areaOf(label, &window.view, label->contentsRect()));
        QVERIFY2(ratio >= 4.5, qPrintable(describe(label, ratio)));
        ++measured;
    }
    for (const QPushButton *button : window.view.findChildren<QPushButton *>()) {
        // A disabled control needs no contrast; it says it cannot be used.
        if (!button->isVisible() || !button->isEnabled())
            continue;
        const QRect fill = button->rect().adjusted(6, 6, -6, -6);
        const double title = strongestContrast(image, areaOf(button, &window.view, fill));
        QVERIFY2(title >= 4.5, qPrintable(describe(button, title)));
        // The button's fill against the white around it, beyond where a focus ring goes.
        const QPoint inside = button->mapTo(&window.view, QPoint(8, button->height() / 2));
        const QPoint outside = button->mapTo(&window.view, QPoint(-1, button->height() / 2));
        const double edge = contrast(image.pixel(inside), image.pixel(outside));
        QVERIFY2(edge >= 3, qPrintable(describe(button, edge)));
        ++measured;
    }
    if (auto *field = window.find<QLineEdit>(QStringLiteral("codeField")); field->isVisible()) {
        // The typed text, or the placeholder when nothing is typed.
        const QRect inner = field->rect().adjusted(4, 4, -4, -4);
        const double text = strongestContrast(image, areaOf(field, &window.view, inner));
        QVERIFY2(text >= 4.5, qPrintable(describe(field, text)));
        // The border, halfway down the leading edge, against the white outside the field.
        const int middle = field->height() / 2;
        double border = 1;
        for (int x = 0; x < 2; ++x)
            border = std::max(
                border, contrast(image.pixel(field->mapTo(&window.view, QPoint(x, middle))),
                                 image.pixel(field->mapTo(&window.view, QPoint(-2, middle)))));
        QVERIFY2(border >= 3, qPrintable(describe(field, border)));
        ++measured;
    }
    QVERIFY(measured >= 2);
    window.release();
}

void ScreenContrastTest::focusIndicators_data() {
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<QString>("control");
    QTest::newRow("code field") << Screen::formUnpaired << QStringLiteral("codeField");
    QTest::newRow("install button") << Screen::formPaired << QStringLiteral("installButton");
    QTest::newRow("selectable error message")
        << Screen::formFailedCheck << QStringLiteral("errorMessage");
    QTest::newRow("finish button") << Screen::finished << QStringLiteral("finishButton");
    // The busy indicator holds the focus while the agent works; no name: the one with the focus.
    QTest::newRow("busy indicator") << Screen::pairing << QString();
}

void ScreenContrastTest::focusIndicators() {
    QFETCH(Screen, screen);
    QFETCH(QString, control);

    TestWindow window(screen);
    QWidget *widget = control.isEmpty() ? QApplication::focusWidget() : window.find(control);
    QVERIFY(widget != nullptr && widget->isVisible());
    // As the keyboard brings it there: a ring shows once the keyboard has moved the focus.
    QWidget *current = QApplication::focusWidget();
    QTest::keyClick(current != nullptr ? current : &window.view, Qt::Key_Tab);
    widget->clearFocus();
    widget->setFocus(Qt::TabFocusReason);
    WAIT_VERIFY(widget->hasFocus(), tryTimeout);
    const QImage focused = window.view.grab().toImage();
    widget->clearFocus();
    WAIT_VERIFY(!widget->hasFocus(), tryTimeout);
    const QImage unfocused = window.view.grab().toImage();

    // What focus changes: the strongest change must be at least 3:1, and it must run round the
    // control, not be a dot.
    const QRect around = areaOf(widget, &window.view, widget->rect().adjusted(-4, -4, 4, 4));
    double strongest = 1;
    int changed = 0;
    for (int y = around.top(); y <= around.bottom(); ++y) {
        for (int x = around.left(); x <= around.right(); ++x) {
            const double change = contrast(focused.pixel(x, y), unfocused.pixel(x, y));
            strongest = std::max(strongest, change);
            if (change >= 3)
                ++changed;
        }
    }
    QVERIFY2(strongest >= 3, qPrintable(QString::number(strongest)));
    QVERIFY2(changed >= widget->width() + widget->height(), qPrintable(QString::number(changed)));
}

QTEST_MAIN(ScreenContrastTest)
#include "ScreenContrastTest.moc"
