#include "InstallerView.h"
#include "DesktopFont.h"
#include "Installer.h"
#include "ProgramIcon.h"
#include "TestWindow.h"
#include "Theme.h"
#include "WaitFor.h"
#include "WindowWording.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCoroTask>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleHints>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

using Phase = Installer::Phase;

using Window = TestWindow;

const QByteArray &unpaired = unpairedStatus;
const QByteArray &paired = pairedStatus;

// Where the window keeps the Mac's habits, which the tests there check besides the rest.
bool onMac() {
    return QSysInfo::productType() == QLatin1String("macos");
}

} // namespace

Q_DECLARE_METATYPE(TestWindow::Screen)

class InstallerViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void buttonFollowsEachKeystroke();
    void returnStartsOneFlowOnlyWhileEnabled();
    void returnInTheSameBatchAsTheCode_data();
    void returnInTheSameBatchAsTheCode();
    void twoQuickActivationsStartOneFlow();
    void emptyFormShowsThePlaceholderAndStartsNothing();
    void codeFieldDrawsInTheMonospacedFace_data();
    void codeFieldDrawsInTheMonospacedFace();
    void bannerDrawsTheIcon();
    void focusRules_data();
    void focusRules();
    void tabReachesTheErrorMessage_data();
    void tabReachesTheErrorMessage();
    void focusRingOnlyAfterTheKeyboard_data();
    void focusRingOnlyAfterTheKeyboard();
    void errorRowWrapsAndShowsTheMessage();
    void staysLightUnderADarkPalette();
    void accessibilityTreeHasTextsNotImages();
    void finishAsksToEnd_data();
    void finishAsksToEnd();
    void closeWhileTheAgentRuns_data();
    void closeWhileTheAgentRuns();
    void showingAgainRunsNoLateCheck();
    void longPasteIsKeptWhole();
    void focusCarriesWhatEachScreenSays_data();
    void focusCarriesWhatEachScreenSays();
};

void InstallerViewTest::initTestCase() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void InstallerViewTest::buttonFollowsEachKeystroke() {
    Window window(agentAnswering(unpaired, "", ""));
    window.show();
    window.waitForPhase(Phase::form);
    auto *field = window.find<QLineEdit>(QStringLiteral("codeField"));
    auto *button = window.find<QPushButton>(QStringLiteral("installButton"));

    struct Step {
        Qt::Key key;
        char text;
        bool enabled;
    };
    const Step steps[] = {
        {.key = Qt::Key_A, .text = 'a', .enabled = false},
        {.key = Qt::Key_B, .text = 'b', .enabled = false},
        {.key = Qt::Key_C, .text = 'c', .enabled = false},
        {.key = Qt::Key_D, .text = 'd', .enabled = false},
        {.key = Qt::Key_Minus, .text = '-', .enabled = false},
        {.key = Qt::Key_2, .text = '2', .enabled = false},
        {.key = Qt::Key_3, .text = '3', .enabled = false},
        {.key = Qt::Key_4, .text = '4', .enabled = false},
        {.key = Qt::Key_5, .text = '5', .enabled = true},
        {.key = Qt::Key_6, .text = '6', .enabled = false},
        {.key = Qt::Key_Backspace, .text = 0, .enabled = true},
        {.key = Qt::Key_Backspace, .text = 0, .enabled = false},
        {.key = Qt::Key_O, .text = 'o', .enabled = false},
    };
    for (const Step &step : steps) {
        QTest::keyClick(field, step.key, Qt::NoModifier);
        Window::settle();
        QCOMPARE(window.installer.code(), field->text());
        QCOMPARE(button->isEnabled(), step.enabled);
        QCOMPARE(button->isEnabled(), window.installer.canInstall());
    }
    QCOMPARE(field->text(), QStringLiteral("abcd-234o"));
}

void InstallerViewTest::returnStartsOneFlowOnlyWhileEnabled() {
    Window window(agentAnswering(unpaired, "", ""));
    window.show();
    window.waitForPhase(Phase::form);
    auto *field = window.find<QLineEdit>(QStringLiteral("codeField"));
    QVERIFY(field->hasFocus());

    QTest::keyClicks(field, QStringLiteral("abcd234"));
    Window::settle();
    QTest::keyClick(field, Qt::Key_Return);
    Window::settle();
    QCOMPARE(window.installer.phase(), Phase::form);
    QCOMPARE(window.agent.calls().size(), 1);

    QTest::keyClicks(field, QStringLiteral("5"));
    Window::settle();
    QTest::keyClick(field, Qt::Key_Return);
    window.waitForPhase(Phase::finished);
    const QList<QStringList> calls = window.agent.calls();
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(1), (QStringList{QStringLiteral("pair"), QStringLiteral("ABCD2345")}));
    QCOMPARE(calls.at(2), QStringList{QStringLiteral("install")});
}

void InstallerViewTest::returnInTheSameBatchAsTheCode_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<int>("last");
    QTest::addColumn<QStringList>("commands");
    const QStringList pairs{QStringLiteral("status"), QStringLiteral("pair"),
                            QStringLiteral("install")};
    const QStringList none{QStringLiteral("status")};
    QTest::newRow("eight characters, Return")
        << "abcd2345" << "" << static_cast<int>(Qt::Key_Return) << pairs;
    QTest::newRow("with a dash, keypad Enter")
        << "abcd-2345" << "" << static_cast<int>(Qt::Key_Enter) << pairs;
    QTest::newRow("pasted, Return")
        << "" << "abcd 2345" << static_cast<int>(Qt::Key_Return) << pairs;
    QTest::newRow("seven characters")
        << "abcd234" << "" << static_cast<int>(Qt::Key_Return) << none;
    QTest::newRow("a ninth character")
        << "abcd23456" << "" << static_cast<int>(Qt::Key_Return) << none;
}

void InstallerViewTest::returnInTheSameBatchAsTheCode() {
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(int, last);
    QFETCH(QStringList, commands);

    Window window(agentAnswering(unpaired, "", ""));
    window.show();
    window.waitForPhase(Phase::form);
    auto *field = window.find<QLineEdit>(QStringLiteral("codeField"));
    QVERIFY(field->hasFocus());

    // As auto-type, a remote desktop or a fast typist on a busy machine deliver them: every key
    // is queued before the window handles the first, so nothing the window queues itself in
    // the meantime (its redraw) runs before the last key.
    const auto post = [field](int key, Qt::KeyboardModifiers modifiers, const QString &text) {
        for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(field, new QKeyEvent(type, key, modifiers, text));
    };
    for (const QChar character : typed)
        post(QKeySequence(QString(character.toUpper()))[0].key(), Qt::NoModifier,
             QString(character));
    if (!pasted.isEmpty()) {
        QApplication::clipboard()->setText(pasted);
        const QKeyCombination paste = QKeySequence(QKeySequence::Paste)[0];
        post(paste.key(), paste.keyboardModifiers(), QString());
    }
    post(last, last == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier, QString());
    QCOMPARE(window.installer.code(), QString());

    // Return starts the flow at once, or never.
    Window::settle();
    const bool starts = commands.size() > 1;
    QCOMPARE(window.installer.phase() != Phase::form, starts);
    if (starts)
        window.waitForPhase(Phase::finished);
    QCOMPARE(window.agent.commands(), commands);
}

void InstallerViewTest::twoQuickActivationsStartOneFlow() {
    Window window(agentAnswering(paired, "", ""));
    window.show();
    window.waitForPhase(Phase::form);
    auto *button = window.find<QPushButton>(QStringLiteral("installButton"));
    // Both land before the window has redrawn.
    button->click();
    QTest::keyClick(&window.view, Qt::Key_Return);
    button->click();
    window.waitForPhase(Phase::finished);
    QCOMPARE(window.agent.calls().size(), 2);
}

void InstallerViewTest::emptyFormShowsThePlaceholderAndStartsNothing() {
    Window window(agentAnswering(unpaired, "", ""));
    window.show();
    window.waitForPhase(Phase::form);
    auto *field = window.find<QLineEdit>(QStringLiteral("codeField"));
    auto *button = window.find<QPushButton>(QStringLiteral("installButton"));
    QVERIFY(field->text().isEmpty());
    QCOMPARE(field->placeholderText(), QStringLiteral(u"8 caractères"));
    QVERIFY(!button->isEnabled());

    // The placeholder is drawn: inside the border, the empty field has the placeholder's grey
    // text, and a typed character replaces it.
    const auto greyPixels = [&window, field] {
        const QRect inside(field->mapTo(&window.view, QPoint(0, 0)), field->size());
        const QImage image = window.view.grab(inside.adjusted(3, 3, -3, -3)).toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 200 &&
                    qAbs(qRed(image.pixel(x, y)) - qBlue(image.pixel(x, y))) < 8)
                    ++count;
        return count;
    };
    QVERIFY2(greyPixels() > 50, qPrintable(QString::number(greyPixels())));

    // Return, from the field or the window, starts no agent run.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(&window.view, Qt::Key_Enter);
    Window::settle();
    QCOMPARE(window.installer.phase(), Phase::form);
    QCOMPARE(window.agent.calls().size(), 1);
}

void InstallerViewTest::codeFieldDrawsInTheMonospacedFace_data() {
    // The desktop's font; none: the Mac's own.
    QTest::addColumn<QString>("family");
    for (const QString &family : DesktopFont::families())
        QTest::newRow(qPrintable(family)) << family;
    if (onMac())
        QTest::newRow("the Mac's system font") << QString();
}

void InstallerViewTest::codeFieldDrawsInTheMonospacedFace() {
    QFETCH(QString, family);
    if (!family.isEmpty() && !DesktopFont::useAtBodySize(family))
        return;
    Window window(agentAnswering(unpaired, "", ""));
    window.show();
    window.waitForPhase(Phase::form);
    const QFontInfo drawn(window.find(QStringLiteral("codeField"))->font());
    if (family.isEmpty()) {
        // The system's monospaced design, SF Mono, whichever name CoreText gives its file, at
        // medium weight, where the family "monospace" falls back to Menlo, which has no medium.
        QVERIFY(drawn.fixedPitch());
        QVERIFY2(drawn.family().contains(QLatin1String("Mono")), qPrintable(drawn.family()));
        QCOMPARE(drawn.weight(), int(QFont::Medium));
        QCOMPARE(drawn.pixelSize(), 17);
        return;
    }
    // 17 pixels, medium, monospaced: as that face is drawn when asked for plainly, whatever
    // weights the desktop's own family has.
    QFont asked(QStringLiteral("monospace"));
    asked.setStyleHint(QFont::Monospace);
    asked.setPixelSize(17);
    asked.setWeight(QFont::Medium);
    const QFontInfo expected(asked);
    QVERIFY(drawn.fixedPitch());
    QCOMPARE(drawn.family(), expected.family());
    QCOMPARE(drawn.styleName(), expected.styleName());
    QCOMPARE(drawn.weight(), expected.weight());
    QCOMPARE(drawn.pixelSize(), 17);
    QVERIFY(drawn.family() != QFontInfo(QApplication::font()).family());
    DesktopFont::reset();
}

void InstallerViewTest::bannerDrawsTheIcon() {
    Window window(agentAnswering(unpaired, "", ""));
    window.show();
    window.waitForPhase(Phase::form);
    // The icon's square, 62 pixels at 28 from the side and 19 from the top, as the window draws
    // it, against the icon drawn there on the banner's colour.
    const QRect slot(28, 19, 62, 62);
    const QImage drawn = window.view.grab(slot).toImage().convertToFormat(QImage::Format_RGB32);
    QImage expected(slot.size(), QImage::Format_RGB32);
    expected.fill(WidgetKit::Theme::forest);
    QPainter painter(&expected);
    programIcon().paint(&painter, expected.rect());
    painter.end();
    QCOMPARE(drawn, expected);
    // And it is not the banner's plain colour.
    QImage plain(slot.size(), QImage::Format_RGB32);
    plain.fill(WidgetKit::Theme::forest);
    QVERIFY(drawn != plain);
}

void InstallerViewTest::focusRules_data() {
    QTest::addColumn<QByteArray>("agent");
    QTest::addColumn<bool>("focusAfterCheck");
    QTest::addColumn<bool>("focusAfterFailure");

    QTest::newRow("not paired, pairing refused")
        << agentAnswering(unpaired, "echo 'Pairing refused'; exit 1", "") << true << true;
    QTest::newRow("status failed, pairing refused")
        << agentAnswering("exit 1", "echo 'Pairing refused'; exit 1", "") << true << true;
    QTest::newRow("not paired, installation failed after pairing")
        << agentAnswering(unpaired, "", "exit 1") << true << false;
    QTest::newRow("paired, installation failed")
        << agentAnswering(paired, "", "exit 1") << false << false;
}

void InstallerViewTest::focusRules() {
    QFETCH(QByteArray, agent);
    QFETCH(bool, focusAfterCheck);
    QFETCH(bool, focusAfterFailure);

    Window window(agent);
    window.show();
    window.waitForPhase(Phase::form);
    QCOMPARE(window.view.codeFocused(), focusAfterCheck);

    if (!window.installer.paired())
        window.installer.setCode(QStringLiteral("ABCD2345"));
    Window::settle();
    auto *button = window.find<QPushButton>(QStringLiteral("installButton"));
    button->setFocus();
    QVERIFY(!window.view.codeFocused());
    button->click();
    WAIT_VERIFY(window.installer.phase() != Phase::form, tryTimeout);
    window.waitForPhase(Phase::form);
    QVERIFY(window.installer.errorMessage().has_value());
    QCOMPARE(window.view.codeFocused(), focusAfterFailure);
    if (focusAfterFailure) {
        // The refused code is kept, selected, so that the next one typed replaces it.
        auto *field = window.find<QLineEdit>(QStringLiteral("codeField"));
        QCOMPARE(field->text(), QStringLiteral("ABCD2345"));
        QCOMPARE(field->selectedText(), field->text());
    }
}

void InstallerViewTest::tabReachesTheErrorMessage_data() {
    QTest::addColumn<TestWindow::Screen>("screen");
    // Whether the system's keyboard navigation (Full Keyboard Access on a Mac) takes every control.
    QTest::addColumn<bool>("allControls");
    QTest::addColumn<QStringList>("order");
    const QString field = QStringLiteral("codeField");
    const QString message = QStringLiteral("errorMessage");
    const QString button = QStringLiteral("installButton");
    QTest::newRow("refused code") << TestWindow::Screen::formRefusedCode << true
                                  << QStringList{field, message, button, field};
    QTest::newRow("failed installation")
        << TestWindow::Screen::formFailedInstall << true << QStringList{button, message, button};
    // Without it, Tab passes over the buttons on a Mac, as in the system's own programs; the
    // buttons of the other desktops are always on the way.
    QTest::newRow("refused code, text controls only")
        << TestWindow::Screen::formRefusedCode << false
        << (onMac() ? QStringList{field, message, field}
                    : QStringList{field, message, button, field});
    QTest::newRow("failed installation, text controls only")
        << TestWindow::Screen::formFailedInstall << false
        << (onMac() ? QStringList{button, message, message} : QStringList{button, message, button});
}

void InstallerViewTest::tabReachesTheErrorMessage() {
    QFETCH(TestWindow::Screen, screen);
    QFETCH(bool, allControls);
    QFETCH(QStringList, order);

    QStyleHints *hints = QGuiApplication::styleHints();
    const Qt::TabFocusBehavior systems = hints->tabFocusBehavior();
    hints->setTabFocusBehavior(
        allControls ? Qt::TabFocusAllControls
                    : Qt::TabFocusBehavior(Qt::TabFocusTextControls | Qt::TabFocusListControls));
    const auto restore = qScopeGuard([hints, systems] { hints->setTabFocusBehavior(systems); });
    TestWindow window(screen);
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (i > 0)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        WAIT_COMPARE(QApplication::focusWidget()->objectName(), order.at(i), tryTimeout);
    }
    // A screen reader finds the message as a text that takes the focus.
    QAccessibleInterface *message =
        QAccessible::queryAccessibleInterface(window.find(QStringLiteral("errorMessage")));
    QVERIFY(message->state().focusable);
    QCOMPARE(message->text(QAccessible::Name), *window.installer.errorMessage());
}

void InstallerViewTest::focusRingOnlyAfterTheKeyboard_data() {
    QTest::addColumn<bool>("known");
    // How the user starts the installation: a click, Return in the code field, or Tab to the
    // button and Return; none: Tab on the checking screen.
    QTest::addColumn<QString>("start");
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<bool>("ring");

    QTest::newRow("checking, Tab") << false << QString() << Phase::checking << true;
    QTest::newRow("pairing after a click") << false << "click" << Phase::pairing << false;
    QTest::newRow("pairing after Return") << false << "return" << Phase::pairing << false;
    QTest::newRow("pairing after Tab and Return") << false << "tab" << Phase::pairing << true;
    QTest::newRow("finished after a click") << true << "click" << Phase::finished << false;
    QTest::newRow("finished after Tab and Return") << true << "tab" << Phase::finished << true;
}

void InstallerViewTest::focusRingOnlyAfterTheKeyboard() {
    QFETCH(bool, known);
    QFETCH(QString, start);
    QFETCH(Phase, phase);
    QFETCH(bool, ring);

    const bool checking = phase == Phase::checking;
    Window window(agentAnswering(checking ? gate + "; " + unpaired
                                 : known  ? paired
                                          : unpaired,
                                 gate, ""));
    window.show();
    if (checking) {
        // Nothing was pressed yet.
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused != nullptr ? focused : &window.view, Qt::Key_Tab);
    } else {
        window.waitForPhase(Phase::form);
        auto *button = window.find<QPushButton>(QStringLiteral("installButton"));
        if (!known)
            QTest::keyClicks(window.find(QStringLiteral("codeField")), QStringLiteral("abcd2345"));
        WAIT_VERIFY(button->isEnabled(), tryTimeout);
        if (start == QLatin1String("click")) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            if (start == QLatin1String("tab")) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                WAIT_VERIFY(button->hasFocus(), tryTimeout);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        if (phase == Phase::finished)
            window.release();
        window.waitForPhase(phase);
    }
    QWidget *focused = phase == Phase::finished
                           ? window.find(QStringLiteral("finishButton"))
                           : window.find(QStringLiteral("progressRow"))->focusProxy();
    WAIT_VERIFY(focused != nullptr && focused->hasFocus(), tryTimeout);
    // The ring is drawn round the control's edge, in the room kept for it: count the dark and
    // green pixels there, which neither the spokes nor the button's fill reach.
    // Taken from the window, as it is drawn on screen, with what lies behind the control.
    const QImage image =
        window.view.grab(QRect(focused->mapTo(&window.view, QPoint(0, 0)), focused->size()))
            .toImage();
    const QRect inner = image.rect().adjusted(3, 3, -3, -3);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            if (!inner.contains(x, y) && seen.green() - seen.red() > 20 &&
                seen.green() - seen.blue() > 10)
                ++drawn;
        }
    }
    if (ring)
        QVERIFY2(drawn > focused->width(), qPrintable(QString::number(drawn)));
    else
        QVERIFY2(
            drawn == 0,
            qPrintable(QStringLiteral("%1 pixels of a ring, %2 focused with the keyboard")
                           .arg(drawn)
                           .arg(focused->window()->testAttribute(Qt::WA_KeyboardFocusChange))));
    window.release();
}

void InstallerViewTest::errorRowWrapsAndShowsTheMessage() {
    Window window(agentAnswering("exit 1", "", ""));
    window.show();
    window.waitForPhase(Phase::form);
    auto *message = window.find<QLabel>(QStringLiteral("errorMessage"));
    QVERIFY(message->isVisible());
    QCOMPARE(message->text(), SetupError(SetupError::agentUnavailable).message());
    QCOMPARE(message->text(), window.installer.errorMessage().value());

    // This message needs two lines in the column; all of them are shown.
    const int lineHeight = message->fontMetrics().height();
    QVERIFY(message->height() >= 2 * lineHeight);
    QVERIFY(message->height() >= message->heightForWidth(message->width()));
    QVERIFY(message->geometry().right() <= window.find(QStringLiteral("errorRow"))->width());
    QCOMPARE(window.view.height(), window.view.sizeHint().height());
}

void InstallerViewTest::staysLightUnderADarkPalette() {
    const QPalette previous = QApplication::palette();
    QPalette dark(QColor(30, 30, 30), QColor(20, 20, 20));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(10, 10, 10));
    dark.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(dark);

    Window window(agentAnswering(unpaired, "", ""));
    window.show();
    window.waitForPhase(Phase::form);
    const QImage image = window.view.grab().toImage();
    QApplication::setPalette(previous);

    const QColor forest(0x1c, 0x38, 0x26);
    const int bannerHeight = window.find(QStringLiteral("banner"))->height();
    QCOMPARE(image.pixelColor(2, 2).rgb(), forest.rgb());
    QCOMPARE(image.pixelColor(2, bannerHeight + 2).rgb(), QColor(Qt::white).rgb());
    QCOMPARE(image.pixelColor(image.width() - 3, image.height() - 3).rgb(),
             QColor(Qt::white).rgb());
    auto *field = window.find<QLineEdit>(QStringLiteral("codeField"));
    QCOMPARE(field->palette().color(QPalette::Base).rgb(), QColor(Qt::white).rgb());
    QCOMPARE(field->palette().color(QPalette::Text).rgb(), QColor(Qt::black).rgb());

    // The title's brightest pixel is white.
    const QRect title = window.find(QStringLiteral("bannerTitle"))->geometry();
    int brightest = 0;
    for (int y = title.top(); y <= title.bottom(); ++y)
        for (int x = title.left(); x <= title.right(); ++x)
            brightest = qMax(brightest, qGray(image.pixel(x, y)));
    QCOMPARE(brightest, 255);
}

void InstallerViewTest::accessibilityTreeHasTextsNotImages() {
    Window window(agentAnswering(unpaired, "", ""));
    window.show();
    window.waitForPhase(Phase::form);

    QStringList names;
    QList<QAccessible::Role> roles;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        if (node->state().invisible)
            return;
        roles.append(node->role());
        const QString name = node->text(QAccessible::Name);
        if (!name.isEmpty())
            names.append(name);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(&window.view));

    QVERIFY(!roles.contains(QAccessible::Graphic));
    for (const QString &text :
         {QStringLiteral(u"Agent d’impression Vesk"), QString::fromUtf16(windowWording.installHere),
          QString::fromUtf16(windowWording.pairThis), QStringLiteral("Code de jumelage"),
          QStringLiteral(u"Installer l’agent")})
        QVERIFY2(names.contains(text), qPrintable(text));
    QAccessibleInterface *field =
        QAccessible::queryAccessibleInterface(window.find(QStringLiteral("codeField")));
    QCOMPARE(field->role(), QAccessible::EditableText);
    QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Code de jumelage"));

    // The typed text is one run, so a screen reader that reads it run by run reads it whole;
    // edits through the interface reach the model as typing does.
    QAccessibleEditableTextInterface *editable = field->editableTextInterface();
    QVERIFY(editable != nullptr);
    editable->insertText(0, QStringLiteral("abcd-2345"));
    QAccessibleTextInterface *text = field->textInterface();
    int start = -1;
    int end = -1;
    (void)text->attributes(0, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, 9);
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("abcd-2345"));
    QCOMPARE(window.installer.code(), QStringLiteral("abcd-2345"));
    editable->deleteText(4, 5);
    QCOMPARE(window.installer.code(), QStringLiteral("abcd2345"));
}

void InstallerViewTest::finishAsksToEnd_data() {
    QTest::addColumn<bool>("withReturn");
    QTest::newRow("click on Terminer") << false;
    QTest::newRow("Return") << true;
}

void InstallerViewTest::finishAsksToEnd() {
    QFETCH(bool, withReturn);

    Window window(agentAnswering(paired, "", ""));
    window.show();
    window.waitForPhase(Phase::form);
    QTest::keyClick(&window.view, Qt::Key_Return);
    window.waitForPhase(Phase::finished);

    QSignalSpy asked(&window.view, &InstallerView::finishRequested);
    if (withReturn)
        QTest::keyClick(&window.view, Qt::Key_Return);
    else
        QTest::mouseClick(window.find(QStringLiteral("finishButton")), Qt::LeftButton);
    QCOMPARE(asked.size(), 1);
}

void InstallerViewTest::closeWhileTheAgentRuns_data() {
    QTest::addColumn<QByteArray>("agent");
    QTest::addColumn<Phase>("closedIn");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<Phase>("finalPhase");
    // How many times the window is asked to close.
    QTest::addColumn<int>("closes");
    // Asked with the system's Close shortcut, ⌘W on a Mac, rather than the window's close button.
    QTest::addColumn<bool>("byShortcut");

    const QByteArray waitingStatus = R"(echo $$ >"$d/pid"; exec /bin/sleep 3600)";
    const QStringList status = {QStringLiteral("status")};
    const QString pair = QStringLiteral("pair");
    const QString install = QStringLiteral("install");
    // An agent that never ends by itself; the fallback for one that shrugs off SIGTERM as well is
    // the runner's, tested with it.
    const QByteArray hung = R"(echo $$ >"$d/pid"; while :; do sleep 0.05; done)";
    QTest::newRow("form: closes at once")
        << agentAnswering(unpaired, "", "") << Phase::form << status << Phase::form << 1 << false;
    QTest::newRow("checking: closes at once and ends the query")
        << agentAnswering(waitingStatus, "", "") << Phase::checking << status << Phase::checking
        << 1 << false;
    QTest::newRow("pairing: waits for it, then installs nothing")
        << agentAnswering(unpaired, gate, "") << Phase::pairing << status + QStringList{pair}
        << Phase::form << 1 << false;
    QTest::newRow("pairing refused: waits for it")
        << agentAnswering(unpaired, gate + "; echo 'Pairing refused'; exit 1", "") << Phase::pairing
        << status + QStringList{pair} << Phase::form << 1 << false;
    QTest::newRow("starting: waits for it")
        << agentAnswering(paired, "", gate) << Phase::starting << status + QStringList{install}
        << Phase::finished << 1 << false;
    QTest::newRow("starting fails: waits for it")
        << agentAnswering(paired, "", gate + "; exit 1") << Phase::starting
        << status + QStringList{install} << Phase::form << 1 << false;
    QTest::newRow("pairing hangs, closed twice: ends the agent, installs nothing")
        << agentAnswering(unpaired, hung, "") << Phase::pairing << status + QStringList{pair}
        << Phase::form << 2 << false;
    QTest::newRow("starting hangs, closed twice: ends the agent")
        << agentAnswering(paired, "", hung) << Phase::starting << status + QStringList{install}
        << Phase::form << 2 << false;
    // ⌘W follows the same rules as the close button, on a Mac only: elsewhere the desktop's own
    // shortcut goes through the window manager, as its close button does.
    if (onMac()) {
        QTest::newRow("form, by the Close shortcut: closes at once")
            << agentAnswering(unpaired, "", "") << Phase::form << status << Phase::form << 1
            << true;
        QTest::newRow("starting, by the Close shortcut: waits for it")
            << agentAnswering(paired, "", gate) << Phase::starting << status + QStringList{install}
            << Phase::finished << 1 << true;
        QTest::newRow("pairing hangs, closed twice by the Close shortcut: ends the agent")
            << agentAnswering(unpaired, hung, "") << Phase::pairing << status + QStringList{pair}
            << Phase::form << 2 << true;
    }
}

void InstallerViewTest::closeWhileTheAgentRuns() {
    QFETCH(QByteArray, agent);
    QFETCH(Phase, closedIn);
    QFETCH(QStringList, commands);
    QFETCH(Phase, finalPhase);
    QFETCH(int, closes);
    QFETCH(bool, byShortcut);

    Window window(agent);
    window.show();
    if (closedIn == Phase::checking) {
        WAIT_VERIFY(window.agent.writtenPid() > 0, tryTimeout);
    } else {
        window.waitForPhase(Phase::form);
        if (closedIn != Phase::form) {
            if (!window.installer.paired())
                window.installer.setCode(QStringLiteral("ABCD2345"));
            Window::settle();
            QTest::keyClick(&window.view, Qt::Key_Return);
            window.waitForPhase(closedIn);
        }
    }

    // Whether the window took the request and closed.
    const auto requestClose = [&window, byShortcut] {
        if (!byShortcut)
            return window.view.close();
        QTest::keySequence(&window.view, QKeySequence::Close);
        return !window.view.isVisible();
    };
    const bool deferred = closedIn == Phase::pairing || closedIn == Phase::starting;
    QCOMPARE(requestClose(), !deferred);
    Window::settle();
    QCOMPARE(window.view.isVisible(), deferred);
    if (deferred) {
        // The window stays with its progress line until the running step has ended, and says
        // at once that the close was taken.
        QCOMPARE(window.visibleRows(), QStringList{QStringLiteral("progressRow")});
        QVERIFY(window.find(QStringLiteral("progressNote"))->isVisible());
        if (closes == 1) {
            window.release();
        } else {
            WAIT_VERIFY(window.agent.writtenPid() > 0, tryTimeout);
            QCOMPARE(requestClose(), false);
        }
        WAIT_VERIFY(!window.view.isVisible(), tryTimeout);
    }
    if (closedIn == Phase::checking || closes == 2) {
        // Ended and reaped: its id names nothing any more.
        WAIT_COMPARE(::kill(pid_t(window.agent.writtenPid()), 0), -1, tryTimeout);
    }
    QVERIFY(Installer::finishRuns(runsDeadline));
    QCOMPARE(window.installer.phase(), finalPhase);
    if (closes == 2)
        QCOMPARE(window.installer.errorMessage(), std::nullopt);
    QCOMPARE(window.agent.commands(), commands);
}

void InstallerViewTest::showingAgainRunsNoLateCheck() {
    // The first status query waits for the test; any later one answers at once.
    Window window(agentAnswering(R"(if [ "$n" = 0 ]; then )" + gate +
                                     R"(; printf '{"paired":true}'; else )" + unpaired + "; fi",
                                 gate, ""));
    window.show();
    WAIT_COMPARE(window.agent.calls().size(), 1, tryTimeout);
    // Shown again during the check: a second query may run, and only one answer counts.
    window.view.hide();
    window.view.show();
    window.waitForPhase(Phase::form);
    QCOMPARE(window.agent.calls().size(), 2);
    QVERIFY(!window.installer.paired());

    // Shown again after the check, then a pairing under way when the late answer comes.
    window.view.hide();
    window.view.showMinimized();
    window.view.showNormal();
    window.installer.setCode(QStringLiteral("ABCD2345"));
    Window::settle();
    QTest::keyClick(&window.view, Qt::Key_Return);
    window.waitForPhase(Phase::pairing);
    window.release();
    window.waitForPhase(Phase::finished);
    QVERIFY(Installer::finishRuns(runsDeadline));
    QCOMPARE(window.installer.phase(), Phase::finished);
    QCOMPARE(window.agent.commands(),
             (QStringList{QStringLiteral("status"), QStringLiteral("status"),
                          QStringLiteral("pair"), QStringLiteral("install")}));
}

void InstallerViewTest::longPasteIsKeptWhole() {
    Window window(agentAnswering(unpaired, "", ""));
    window.show();
    window.waitForPhase(Phase::form);
    auto *field = window.find<QLineEdit>(QStringLiteral("codeField"));
    QVERIFY(field->hasFocus());

    // Longer than a line edit keeps by default, and only its end makes it a valid code.
    const QString pasted = QString(40000, QLatin1Char(' ')) + QStringLiteral("abcd-2345");
    QApplication::clipboard()->setText(pasted);
    QTest::keySequence(field, QKeySequence::Paste);
    Window::settle();
    QCOMPARE(field->text(), pasted);
    QCOMPARE(window.installer.code(), pasted);
    QVERIFY(window.find<QPushButton>(QStringLiteral("installButton"))->isEnabled());
}

void InstallerViewTest::focusCarriesWhatEachScreenSays_data() {
    using Screen = TestWindow::Screen;
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    const QString heading = QString::fromUtf16(windowWording.pairThis) +
                            QStringLiteral(u". Dans Vesk, ouvrez Ressources, puis Appareils. "
                                           u"Choisissez Connecter un agent d’impression.");
    const QString confirmation =
        QString::fromUtf16(windowWording.paired) +
        QStringLiteral(u" Cliquez sur Installer l’agent pour démarrer le service avec le "
                       u"jumelage actuel.");
    const QString field = QStringLiteral("Code de jumelage");
    const QString install = QStringLiteral(u"Installer l’agent");
    QTest::newRow("form, not paired") << Screen::formUnpaired << QStringLiteral("codeField")
                                      << QAccessible::EditableText << field << heading;
    QTest::newRow("form after a failed check")
        << Screen::formFailedCheck << QStringLiteral("codeField") << QAccessible::EditableText
        << field << heading + QLatin1Char(' ') + SetupError(SetupError::agentUnavailable).message();
    QTest::newRow("form, paired") << Screen::formPaired << QStringLiteral("installButton")
                                  << QAccessible::Button << install << confirmation;
    // The paired form was said when it first came; coming back, it says what went wrong.
    QTest::newRow("form after a failed installation")
        << Screen::formFailedInstall << QStringLiteral("installButton") << QAccessible::Button
        << install << SetupError(SetupError::installFailed).message();
    QTest::newRow("pairing") << Screen::pairing << QString() << QAccessible::ProgressBar
                             << QStringLiteral("Jumelage avec Vesk") << QString();
    QTest::newRow("starting") << Screen::starting << QString() << QAccessible::ProgressBar
                              << QStringLiteral(u"Démarrage de l’agent") << QString();
    QTest::newRow("finished")
        << Screen::finished << QStringLiteral("finishButton") << QAccessible::Button
        << QStringLiteral("Terminer")
        << QStringLiteral(u"L’agent est installé. ") +
               QString::fromUtf16(windowWording.startsWithSession) +
               QStringLiteral(u" Dans Vesk, ouvrez Ressources, puis Appareils pour ajouter "
                              u"votre imprimante et envoyer une page de test.");
}

void InstallerViewTest::focusCarriesWhatEachScreenSays() {
    QFETCH(TestWindow::Screen, screen);
    QFETCH(QString, focused);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, description);

    TestWindow window(screen);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    // Never a control that is hidden or cannot be used.
    QVERIFY(focus->isVisible());
    QVERIFY(focus->isEnabled());
    if (!focused.isEmpty())
        QCOMPARE(focus->objectName(), focused);
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(focus);
    QCOMPARE(node->role(), role);
    QVERIFY(node->state().focused);
    QCOMPARE(node->text(QAccessible::Name), name);
    QCOMPARE(node->text(QAccessible::Description), description);
    if (role == QAccessible::ProgressBar)
        QVERIFY(node->state().busy);
    window.release();
}

QTEST_MAIN(InstallerViewTest)
#include "InstallerViewTest.moc"
