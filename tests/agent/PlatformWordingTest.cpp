#include "PlatformWording.h"

#include <QTest>

// The macOS sentences, exactly, which a build for another system never shows; the window's texts
// test checks the sentences of the system it runs on as the window shows them. And the build's
// choice.
class PlatformWordingTest : public QObject {
    Q_OBJECT

private slots:
    void macSentences_data();
    void macSentences();
    void chosenForThisSystem();
};

void PlatformWordingTest::macSentences_data() {
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("chosen");

    const auto row = [](const char *name, const char16_t *PlatformWording::*sentence,
                        const char16_t *expected) {
        QTest::newRow(name) << QString::fromUtf16(expected)
                            << QString::fromUtf16(macWording.*sentence);
    };
    row("checking", &PlatformWording::checking, u"V\u00e9rification de ce Mac");
    row("banner subtitle", &PlatformWording::installHere, u"Installer sur ce Mac");
    row("paired", &PlatformWording::paired, u"Ce Mac est jumel\u00e9 \u00e0 Vesk.");
    row("pairing title", &PlatformWording::pairThis, u"Jumelez ce Mac");
    row("unreachable", &PlatformWording::checkConnection,
        u"V\u00e9rifiez la connexion Internet de ce Mac, puis r\u00e9essayez.");
    row("session", &PlatformWording::startsWithSession,
        u"Il d\u00e9marre avec votre session macOS.");
    row("agent unavailable", &PlatformWording::agentUnavailable,
        u"L\u2019agent ne s\u2019est pas ouvert. Ouvrez de nouveau le fichier "
        u"t\u00e9l\u00e9charg\u00e9 pour r\u00e9essayer.");
}

void PlatformWordingTest::macSentences() {
    QFETCH(QString, expected);
    QFETCH(QString, chosen);
    QCOMPARE(chosen.toUcs4(), expected.toUcs4());
}

void PlatformWordingTest::chosenForThisSystem() {
#if defined(__APPLE__)
    QCOMPARE(&wording, &macWording);
#else
    QCOMPARE(&wording, &otherWording);
#endif
}

QTEST_GUILESS_MAIN(PlatformWordingTest)
#include "PlatformWordingTest.moc"
