#include "DesktopFont.h"
#include "TestWindow.h"

#include "Theme.h"
#include "WaitFor.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>

#include <cmath>
#include <map>

// The window measured from its widgets: every screen's rows, and the parts within them.
namespace {

using Screen = TestWindow::Screen;

// The numbers the window is drawn to.
constexpr int windowWidth = 530;
constexpr int margin = 30;
constexpr int columnWidth = 470;
constexpr int rowGap = 18;
constexpr int minimumContentHeight = 296;

QRect in(const QWidget *widget, const QWidget *ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

int bottomOf(const QRect &rect) {
    return rect.y() + rect.height();
}

int rightOf(const QRect &rect) {
    return rect.x() + rect.width();
}

// How much higher the window is than its banner and content, or than the content's visible part
// where it scrolls; less than nothing while the content is cut.
int heightBeyondContent(const TestWindow &window) {
    const auto *scroll = window.find<QScrollArea>(QStringLiteral("contentScroll"));
    const int content = scroll->verticalScrollBar()->isVisible()
                            ? scroll->height()
                            : window.find(QStringLiteral("contentArea"))->height();
    const int excess =
        window.view.height() - window.find(QStringLiteral("banner"))->height() - content;
    // Under Wayland the window is a whole number of the output's pixels, which may add one.
    const int rounding = static_cast<int>(std::ceil(window.view.devicePixelRatioF())) - 1;
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && excess > 0 &&
                   excess <= rounding
               ? 0
               : excess;
}

// The window's height with the frame Qt draws under Wayland, from its margins: Qt 6.11 left them
// out of frameGeometry() there for a window not yet resized.
int outerHeight(const TestWindow &window) {
    const QMargins frame = window.view.windowHandle()->frameMargins();
    return window.view.height() + frame.top() + frame.bottom();
}

// The measures of one screen, by name; a measure that does not apply to it is absent.
std::map<QString, int> measure(const TestWindow &window) {
    std::map<QString, int> result;
    const auto *content = window.find(QStringLiteral("contentArea"));
    const auto *banner = window.find(QStringLiteral("banner"));
    const auto shown = [&window](const char *name) {
        QWidget *widget = window.find(QLatin1String(name));
        return widget != nullptr && widget->isVisible() ? widget : nullptr;
    };

    result[QStringLiteral("window width")] = window.view.width();
    result[QStringLiteral("banner width")] = banner->width();
    result[QStringLiteral("banner height")] = banner->height();
    const QRect title = in(window.find(QStringLiteral("bannerTitle")), banner);
    const QRect subtitle = in(window.find(QStringLiteral("bannerSubtitle")), banner);
    result[QStringLiteral("title block leading edge")] = title.x();
    result[QStringLiteral("title to subtitle")] = subtitle.y() - bottomOf(title);
    // Twice the distance between the title block's centre and the banner's, in pixels.
    result[QStringLiteral("title block off centre")] =
        qAbs(title.y() + bottomOf(subtitle) - banner->height());
    result[QStringLiteral("content top")] = in(content, &window.view).y();
    result[QStringLiteral("content width")] = content->width();
    result[QStringLiteral("content height")] = content->height();
    result[QStringLiteral("window height")] = heightBeyondContent(window);

    if (const QWidget *progress = shown("progressRow")) {
        result[QStringLiteral("progress box height")] = progress->height();
        const QRect indicator = in(progress->findChild<QWidget *>(), content);
        result[QStringLiteral("busy indicator centre")] = indicator.x() + indicator.width() / 2;
    }
    for (const char *button : {"installButton", "finishButton"}) {
        if (const QWidget *widget = shown(button))
            result[QStringLiteral("button trailing edge")] = rightOf(in(widget, content));
    }
    const auto stackGap = [&](const char *above, const char *below, const char *key) {
        if (shown(above) != nullptr)
            result[QLatin1String(key)] =
                in(shown(below), content).y() - bottomOf(in(shown(above), content));
    };
    stackGap("pairingTitle", "pairingHint", "heading stack gap");
    stackGap("codeLabel", "codeField", "code stack gap");
    if (const QWidget *box = shown("nextSteps")) {
        const QRect text = in(box->findChild<QWidget *>(QStringLiteral("nextStepsText")), box);
        result[QStringLiteral("next steps leading margin")] = text.x();
        result[QStringLiteral("next steps trailing margin")] = box->width() - rightOf(text);
        result[QStringLiteral("next steps top margin")] = text.y();
        result[QStringLiteral("next steps bottom margin")] = box->height() - bottomOf(text);
    }
    return result;
}

// Every row of the content column, at the width of the column, as tall as it asks to be at that
// width, 18 apart; every wrapped text with the height all its lines need. The first row or text
// that breaks this, said in words; nothing when all hold.
QString rowsFitFailure(const TestWindow &window) {
    const QWidget *content = window.find(QStringLiteral("contentArea"));
    // Narrower by the scroll bar's width where the content scrolls.
    const int column = content->width() - 2 * margin;
    int expectedTop = margin;
    for (const QString &name : window.visibleRows()) {
        const QWidget *widget = window.find(name);
        const QRect row = in(widget, content);
        if (row.x() != margin || row.width() != column)
            return name + QStringLiteral(" at x %1, %2 wide").arg(row.x()).arg(row.width());
        if (row.y() != expectedTop)
            return name + QStringLiteral(" at ") + QString::number(row.y());
        const int wanted = qMax(widget->minimumHeight(), widget->hasHeightForWidth()
                                                             ? widget->heightForWidth(column)
                                                             : widget->sizeHint().height());
        if (row.height() != wanted)
            return name + QStringLiteral(" %1 high, wants %2").arg(row.height()).arg(wanted);
        expectedTop = bottomOf(row) + rowGap;
    }
    for (const QLabel *label : window.view.findChildren<QLabel *>()) {
        if (label->isVisible() && label->wordWrap() &&
            label->height() < label->heightForWidth(label->width()))
            return label->objectName() + QStringLiteral(" %1 high, needs %2")
                                             .arg(label->height())
                                             .arg(label->heightForWidth(label->width()));
    }
    // The rows and the bottom margin fit; the area is never lower than its minimum.
    if (content->height() < expectedTop - rowGap + margin ||
        content->height() < minimumContentHeight)
        return QStringLiteral("content area %1 high").arg(content->height());
    return {};
}

// The rows fit once the window has its size. Under a compositor the size comes back
// asynchronously, later on a busy machine, so the check waits for it before it fails.
void checkRowsFit(const TestWindow &window) {
    WAIT_VERIFY2(rowsFitFailure(window).isEmpty(), qPrintable(rowsFitFailure(window)), 10000);
}

// The rows fit, and the window is as high as they need: under a compositor the window takes its
// size after the rows have taken theirs, so a screen measured before then gives the height of the
// screen before it.
void checkWindowFits(const TestWindow &window) {
    checkRowsFit(window);
    WAIT_VERIFY2(
        heightBeyondContent(window) == 0,
        qPrintable(QStringLiteral("%1 higher than its content").arg(heightBeyondContent(window))),
        10000);
}

} // namespace

Q_DECLARE_METATYPE(TestWindow::Screen)

class ScreenGeometryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsOfEachScreen_data();
    void rowsOfEachScreen();
    void desktopFontScalesTheType_data();
    void desktopFontScalesTheType();
    void cleanup();
    void partsOfEachScreen_data();
    void partsOfEachScreen();
    void growthStaysOnScreen_data();
    void growthStaysOnScreen();
};

void ScreenGeometryTest::initTestCase() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    DesktopFont::reset();
}

void ScreenGeometryTest::rowsOfEachScreen_data() {
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<QStringList>("rows");

    const QStringList progress = {QStringLiteral("progressRow")};
    const QStringList unpaired = {QStringLiteral("headingStack"), QStringLiteral("codeStack")};
    const QStringList paired = {QStringLiteral("pairedTitle"), QStringLiteral("pairedHint")};
    const QStringList error = {QStringLiteral("errorRow")};
    const QStringList install = {QStringLiteral("installRow")};
    QTest::newRow("checking") << Screen::checking << progress;
    QTest::newRow("form, not paired") << Screen::formUnpaired << unpaired + install;
    QTest::newRow("form, paired") << Screen::formPaired << paired + install;
    QTest::newRow("form after a failed check")
        << Screen::formFailedCheck << unpaired + error + install;
    QTest::newRow("form after a failed installation")
        << Screen::formFailedInstall << paired + error + install;
    for (const Screen screen :
         {Screen::formRefusedCode, Screen::formRateLimited, Screen::formUnreachable})
        QTest::newRow(TestWindow::name(screen)) << screen << unpaired + error + install;
    QTest::newRow("pairing") << Screen::pairing << progress;
    QTest::newRow("starting") << Screen::starting << progress;
    QTest::newRow("finished") << Screen::finished
                              << QStringList{QStringLiteral("completedTitle"),
                                             QStringLiteral("completedSubtitle"),
                                             QStringLiteral("nextSteps"),
                                             QStringLiteral("finishRow")};
}

void ScreenGeometryTest::rowsOfEachScreen() {
    QFETCH(Screen, screen);
    QFETCH(QStringList, rows);

    TestWindow window(screen);
    QCOMPARE(window.visibleRows(), rows);
    checkRowsFit(window);
    if (QTest::currentTestFailed())
        return;
    if (const QWidget *field = window.find(QStringLiteral("codeField"));
        field != nullptr && field->isVisible())
        QCOMPARE(field->height(), 32);
    // Nothing is cut: where the window keeps one size, it is the one its content asks for.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        WAIT_COMPARE(window.view.height(), window.view.sizeHint().height(), 10000);
    window.release();
}

void ScreenGeometryTest::desktopFontScalesTheType_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("desktopPoints");
    // Whether the size is one desktops set by default, where the banner keeps its shape.
    QTest::addColumn<bool>("ordinary");

    for (const QString &family : DesktopFont::families()) {
        // KDE's default size, GNOME's, and two large ones.
        for (const qreal points : {10.0, 11.0, 16.0, 20.0})
            QTest::addRow("%s, %g pt", qPrintable(family), points)
                << family << points << (points <= 11);
    }
}

void ScreenGeometryTest::desktopFontScalesTheType() {
    QFETCH(QString, family);
    QFETCH(qreal, desktopPoints);
    QFETCH(bool, ordinary);

    // Each screen at the body size in the same family, once for all the rows of the family.
    struct Drawn {
        std::map<QString, int> sizes;
        int height = 0;
    };
    static std::map<std::pair<QString, Screen>, Drawn> atBodySize;
    const QList<Screen> screens = {Screen::checking, Screen::formRefusedCode, Screen::formPaired,
                                   Screen::finished};
    for (const Screen screen : screens) {
        if (atBodySize.contains({family, screen}))
            continue;
        if (!DesktopFont::useAtBodySize(family))
            return;
        TestWindow window(screen);
        checkWindowFits(window);
        if (QTest::currentTestFailed())
            return;
        Drawn &drawn = atBodySize[{family, screen}];
        for (const QLabel *label : window.view.findChildren<QLabel *>())
            drawn.sizes[label->objectName()] = QFontInfo(label->font()).pixelSize();
        drawn.height = window.view.height();
        window.release();
    }

    if (!DesktopFont::use(family, desktopPoints))
        return;
    // How many pixels the desktop's font takes on this screen, over the body size; never less
    // than 1.
    const qreal scale = std::max(1.0, QFontInfo(QApplication::font()).pixelSize() /
                                          static_cast<qreal>(WidgetKit::Theme::TextStyle::body));
    for (const Screen screen : screens) {
        const Drawn &drawn = atBodySize[{family, screen}];
        const QString on = QString::fromLatin1(TestWindow::name(screen)) + QStringLiteral(": ");
        TestWindow window(screen);
        const QWidget *content = window.find(QStringLiteral("contentArea"));
        for (const QLabel *label : window.view.findChildren<QLabel *>()) {
            const int size = QFontInfo(label->font()).pixelSize();
            const QString name = label->objectName();
            const int given = drawn.sizes.at(name);
            const int expected = qRound(given * scale);
            // The texts of the content follow the desktop's font; the banner's keep their size
            // at a desktop's ordinary sizes, and its title may have to stay smaller than the
            // rest to keep to one line.
            const bool follows = content->isAncestorOf(label);
            const bool holds = follows    ? qAbs(size - expected) <= 1
                               : ordinary ? size == given
                                          : size >= given;
            QVERIFY2(holds, qPrintable(on + name +
                                       QStringLiteral(" at %1 px, given %2").arg(size).arg(given)));
            if (!label->isVisible())
                continue;
            for (const QString &word : label->text().split(QLatin1Char(' ')))
                QVERIFY2(label->fontMetrics().horizontalAdvance(word) <=
                             label->contentsRect().width(),
                         qPrintable(on + name + QStringLiteral(": ") + word));
        }
        // Every text keeps all its lines, and the window keeps its width and grows in height.
        checkWindowFits(window);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(window.view.width() == windowWidth,
                 qPrintable(on + QStringLiteral("%1 wide").arg(window.view.width())));
        // A screen whose content is below the column's minimum may keep its height at the
        // ordinary sizes.
        const int height = window.view.height();
        const bool grown = scale == 1 ? height == drawn.height
                           : ordinary ? height >= drawn.height
                                      : height > drawn.height;
        QVERIFY2(
            grown,
            qPrintable(
                on + QStringLiteral("%1 high, %2 at the body size").arg(height).arg(drawn.height)));
        if (ordinary) {
            const auto *title = window.find<QLabel>(QStringLiteral("bannerTitle"));
            QVERIFY2(window.find(QStringLiteral("banner"))->height() == 19 + 62 + 19,
                     qPrintable(on + QStringLiteral("banner %1 high")
                                         .arg(window.find(QStringLiteral("banner"))->height())));
            QVERIFY2(title->height() == title->heightForWidth(QWIDGETSIZE_MAX),
                     qPrintable(on + QStringLiteral("the title takes more than one line")));
        }
        if (const QWidget *field = window.find(QStringLiteral("codeField"));
            field != nullptr && field->isVisible())
            QVERIFY(field->height() >= field->sizeHint().height());
        window.release();
    }
}

void ScreenGeometryTest::cleanup() {
    DesktopFont::reset();
}

void ScreenGeometryTest::partsOfEachScreen_data() {
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<QString>("measure");
    QTest::addColumn<int>("expected");
    // -1: at most the expected value; 0: exactly; 1: at least.
    QTest::addColumn<int>("bound");

    for (const Screen screen : TestWindow::allScreens()) {
        const auto row = [screen](const char *measure, int expected, int bound = 0) {
            QTest::addRow("%s: %s", TestWindow::name(screen), measure)
                << screen << QString::fromLatin1(measure) << expected << bound;
        };
        row("window width", windowWidth);
        row("banner width", windowWidth);
        row("banner height", 19 + 62 + 19);
        row("title block leading edge", 28 + 62 + 15);
        row("title to subtitle", 5);
        row("title block off centre", 1, -1);
        row("content top", 19 + 62 + 19);
        row("content width", windowWidth);
        row("content height", minimumContentHeight, 1);
        row("window height", 0);
        switch (screen) {
        case Screen::checking:
        case Screen::pairing:
        case Screen::starting:
            row("progress box height", 185, 1);
            row("busy indicator centre", margin + columnWidth / 2);
            break;
        case Screen::formUnpaired:
        case Screen::formFailedCheck:
        case Screen::formRefusedCode:
        case Screen::formRateLimited:
        case Screen::formUnreachable:
            row("heading stack gap", 7);
            row("code stack gap", 7);
            row("button trailing edge", margin + columnWidth);
            break;
        case Screen::formPaired:
        case Screen::formFailedInstall:
            row("button trailing edge", margin + columnWidth);
            break;
        case Screen::finished:
            row("next steps leading margin", 14);
            row("next steps trailing margin", 14);
            row("next steps top margin", 14);
            row("next steps bottom margin", 14);
            row("button trailing edge", margin + columnWidth);
            break;
        }
    }
}

void ScreenGeometryTest::partsOfEachScreen() {
    QFETCH(Screen, screen);
    QFETCH(QString, measure);
    QFETCH(int, expected);
    QFETCH(int, bound);

    // Each screen is brought up and measured once, for all its rows.
    static std::map<Screen, std::map<QString, int>> measured;
    if (!measured.contains(screen)) {
        TestWindow window(screen);
        // Measured once the window has taken the size its rows ask for.
        checkWindowFits(window);
        measured[screen] = ::measure(window);
        window.release();
    }
    const std::map<QString, int> &measures = measured[screen];
    const auto found = measures.find(measure);
    QVERIFY2(found != measures.end(), "not on this screen");
    const int value = found->second;
    const QString message = QStringLiteral("%1 against %2").arg(value).arg(expected);
    if (bound < 0)
        QVERIFY2(value <= expected, qPrintable(message));
    else if (bound > 0)
        QVERIFY2(value >= expected, qPrintable(message));
    else
        QVERIFY2(value == expected, qPrintable(message));
}

void ScreenGeometryTest::growthStaysOnScreen_data() {
    QTest::addColumn<QSize>("output");
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("desktopPoints");
    QTest::addColumn<Screen>("screen");

    QTest::newRow("1366x768, DejaVu Sans 20 pt, refused code")
        << QSize(1366, 768) << QStringLiteral("DejaVu Sans") << 20.0 << Screen::formRefusedCode;
}

// Under Wayland the window grows after the compositor has placed it, where the program cannot see:
// weston centres a new window in the room its panel (32 pixels high) leaves, and the window, with
// its frame, must still end within the output once it has grown. Where it cannot grow so far, its
// content scrolls.
void ScreenGeometryTest::growthStaysOnScreen() {
    QFETCH(QSize, output);
    QFETCH(QString, family);
    QFETCH(qreal, desktopPoints);
    QFETCH(Screen, screen);

    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
        QGuiApplication::primaryScreen()->geometry().size() != output)
        QSKIP("a weston output of the row's size: in_weston.py --size");
    if (!DesktopFont::use(family, desktopPoints))
        return;
    const int panel = 32;
    // The window first shows checking this computer; weston places it at that height.
    int placed = 0;
    {
        TestWindow window(Screen::checking);
        checkWindowFits(window);
        if (QTest::currentTestFailed())
            return;
        placed = outerHeight(window);
        window.release();
    }
    TestWindow window(screen);
    checkWindowFits(window);
    if (QTest::currentTestFailed())
        return;
    const int top = panel + (output.height() - panel - placed) / 2;
    const int bottom = top + outerHeight(window);
    QVERIFY2(bottom <= output.height(),
             qPrintable(QStringLiteral("placed %1 high at %2, grown to end at %3")
                            .arg(placed)
                            .arg(top)
                            .arg(bottom)));
    window.release();
}

QTEST_MAIN(ScreenGeometryTest)
#include "ScreenGeometryTest.moc"
