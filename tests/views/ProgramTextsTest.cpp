#include "InstallerApp.h"
#include "SetupError.h"
#include "TestWindow.h"

#include <QTest>

#include <cstdint>

// Every text the program shows, exactly as it must read, in one table.
namespace {

using Screen = TestWindow::Screen;

// The sentence of the system the test runs on: those that name the computer say "ce Mac" on
// macOS and "cet ordinateur" elsewhere.
QString onThisSystem(const char16_t *mac, const char16_t *other) {
#if defined(__APPLE__)
    Q_UNUSED(other);
    return QString::fromUtf16(mac);
#else
    Q_UNUSED(mac);
    return QString::fromUtf16(other);
#endif
}

enum class Source : std::uint8_t { widget, setupError, windowTitle };

} // namespace

Q_DECLARE_METATYPE(TestWindow::Screen)
Q_DECLARE_METATYPE(Source)

class ProgramTextsTest : public QObject {
    Q_OBJECT

private slots:
    void everyText_data();
    void everyText();
};

void ProgramTextsTest::everyText_data() {
    QTest::addColumn<Source>("source");
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("expected");

    const auto shown = [](const char *row, Screen screen, const char *name, const char *property,
                          const QString &text) {
        QTest::newRow(row) << Source::widget << screen << QString::fromLatin1(name)
                           << QByteArray(property) << -1 << text;
    };
    const auto failure = [](const char *row, SetupError::Case which, const QString &text) {
        QTest::newRow(row) << Source::setupError << Screen::checking << QString() << QByteArray()
                           << static_cast<int>(which) << text;
    };

    QTest::newRow("window title") << Source::windowTitle << Screen::checking << QString()
                                  << QByteArray() << -1
                                  << QStringLiteral(u"Agent d’impression Vesk");
    shown("banner title", Screen::checking, "bannerTitle", "text",
          QStringLiteral(u"Agent d’impression Vesk"));
    shown("banner subtitle", Screen::checking, "bannerSubtitle", "text",
          onThisSystem(u"Installer sur ce Mac", u"Installer sur cet ordinateur"));
    shown("checking", Screen::checking, "progressLabel", "text",
          onThisSystem(u"Vérification de ce Mac", u"Vérification de cet ordinateur"));
    shown("pairing", Screen::pairing, "progressLabel", "text",
          QStringLiteral("Jumelage avec Vesk"));
    shown("starting", Screen::starting, "progressLabel", "text",
          QStringLiteral(u"Démarrage de l’agent"));
    shown("paired title", Screen::formPaired, "pairedTitle", "text",
          onThisSystem(u"Ce Mac est jumelé à Vesk.", u"Cet ordinateur est jumelé à Vesk."));
    shown("paired hint", Screen::formPaired, "pairedHint", "text",
          QStringLiteral(u"Cliquez sur Installer l’agent pour démarrer le service avec le "
                         u"jumelage actuel."));
    shown("pairing title", Screen::formUnpaired, "pairingTitle", "text",
          onThisSystem(u"Jumelez ce Mac", u"Jumelez cet ordinateur"));
    shown("pairing hint", Screen::formUnpaired, "pairingHint", "text",
          QStringLiteral(u"Dans Vesk, ouvrez Ressources, puis Appareils. Choisissez Connecter un "
                         u"agent d’impression."));
    shown("code label", Screen::formUnpaired, "codeLabel", "text",
          QStringLiteral("Code de jumelage"));
    shown("code placeholder", Screen::formUnpaired, "codeField", "placeholderText",
          QStringLiteral(u"8 caractères"));
    shown("code field's name", Screen::formUnpaired, "codeField", "accessibleName",
          QStringLiteral("Code de jumelage"));
    shown("install button", Screen::formUnpaired, "installButton", "text",
          QStringLiteral(u"Installer l’agent"));
    shown("completion title", Screen::finished, "completedTitleText", "text",
          QStringLiteral(u"L’agent est installé"));
    shown("completion subtitle", Screen::finished, "completedSubtitle", "text",
          onThisSystem(u"Il démarre avec votre session macOS.", u"Il démarre avec votre session."));
    shown("next steps", Screen::finished, "nextStepsText", "text",
          QStringLiteral(u"Dans Vesk, ouvrez Ressources, puis Appareils pour ajouter votre "
                         u"imprimante et envoyer une page de test."));
    shown("finish button", Screen::finished, "finishButton", "text", QStringLiteral("Terminer"));
    shown("failed check on screen", Screen::formFailedCheck, "errorMessage", "text",
          onThisSystem(u"L’agent ne s’est pas ouvert. Ouvrez de nouveau le fichier téléchargé "
                       u"pour réessayer.",
                       u"L’agent ne s’est pas ouvert. Réinstallez le paquet de ce programme, "
                       u"puis réessayez."));

    failure("invalid code", SetupError::invalidCode,
            QStringLiteral(u"Vérifiez les 8 caractères de votre code de jumelage."));
    failure("refused code", SetupError::refusedCode,
            QStringLiteral(u"Vesk a refusé le code. Vérifiez-le ou générez un nouveau code dans "
                           u"Vesk."));
    failure("rate limited", SetupError::rateLimited,
            QStringLiteral(u"Trop de tentatives. Attendez environ 15 minutes avant de "
                           u"réessayer."));
    failure("unreachable", SetupError::unreachable,
            onThisSystem(u"Vérifiez la connexion Internet de ce Mac, puis réessayez.",
                         u"Vérifiez la connexion Internet de cet ordinateur, puis réessayez."));
    failure("installation failed", SetupError::installFailed,
            QStringLiteral(u"L’agent est jumelé. Réessayez de démarrer le service."));
    failure("agent unavailable", SetupError::agentUnavailable,
            onThisSystem(u"L’agent ne s’est pas ouvert. Ouvrez de nouveau le fichier téléchargé "
                         u"pour réessayer.",
                         u"L’agent ne s’est pas ouvert. Réinstallez le paquet de ce programme, "
                         u"puis réessayez."));
}

void ProgramTextsTest::everyText() {
    QFETCH(Source, source);
    QFETCH(Screen, screen);
    QFETCH(QString, name);
    QFETCH(QByteArray, property);
    QFETCH(int, failure);
    QFETCH(QString, expected);

    QString text;
    switch (source) {
    case Source::setupError:
        text = SetupError(SetupError::Case(failure)).message();
        break;
    case Source::windowTitle: {
        InstallerApp program;
        text = program.window().windowTitle();
        break;
    }
    case Source::widget: {
        TestWindow window(screen);
        const QWidget *widget = window.find(name);
        QVERIFY2(widget != nullptr && widget->isVisible(), qPrintable(name));
        text = widget->property(property.constData()).toString();
        window.release();
        break;
    }
    }
    // Compared as code points, so that a plain apostrophe or a composed accent shows.
    QCOMPARE(text.toUcs4(), expected.toUcs4());
    QCOMPARE(text, expected);
}

QTEST_MAIN(ProgramTextsTest)
#include "ProgramTextsTest.moc"
