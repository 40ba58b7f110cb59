#include "PlatformWording.h"

#include <QTest>

// The sentences that name the computer, on macOS and elsewhere, exactly; and the build's choice.
class PlatformWordingTest : public QObject {
    Q_OBJECT

private slots:
    void sentences_data();
    void sentences();
    void chosenForThisSystem();
};

void PlatformWordingTest::sentences_data() {
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("chosenMac");
    QTest::addColumn<QString>("chosenOther");

    const auto row = [](const char *name, const char16_t *PlatformWording::*sentence,
                        const char16_t *mac, const char16_t *other) {
        QTest::newRow(name) << QString::fromUtf16(mac) << QString::fromUtf16(other)
                            << QString::fromUtf16(macWording.*sentence)
                            << QString::fromUtf16(otherWording.*sentence);
    };
    row("checking", &PlatformWording::checking, u"V\u00e9rification de ce Mac",
        u"V\u00e9rification de cet ordinateur");
    row("banner subtitle", &PlatformWording::installHere, u"Installer sur ce Mac",
        u"Installer sur cet ordinateur");
    row("paired", &PlatformWording::paired, u"Ce Mac est jumel\u00e9 \u00e0 Vesk.",
        u"Cet ordinateur est jumel\u00e9 \u00e0 Vesk.");
    row("pairing title", &PlatformWording::pairThis, u"Jumelez ce Mac", u"Jumelez cet ordinateur");
    row("unreachable", &PlatformWording::checkConnection,
        u"V\u00e9rifiez la connexion Internet de ce Mac, puis r\u00e9essayez.",
        u"V\u00e9rifiez la connexion Internet de cet ordinateur, puis r\u00e9essayez.");
    row("session", &PlatformWording::startsWithSession,
        u"Il d\u00e9marre avec votre session macOS.", u"Il d\u00e9marre avec votre session.");
    row("agent unavailable", &PlatformWording::agentUnavailable,
        u"L\u2019agent ne s\u2019est pas ouvert. Ouvrez de nouveau le fichier "
        u"t\u00e9l\u00e9charg\u00e9 pour r\u00e9essayer.",
        u"L\u2019agent ne s\u2019est pas ouvert. R\u00e9installez le paquet de ce programme, "
        u"puis r\u00e9essayez.");
}

void PlatformWordingTest::sentences() {
    QFETCH(QString, mac);
    QFETCH(QString, other);
    QFETCH(QString, chosenMac);
    QFETCH(QString, chosenOther);
    QCOMPARE(chosenMac.toUcs4(), mac.toUcs4());
    QCOMPARE(chosenOther.toUcs4(), other.toUcs4());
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
