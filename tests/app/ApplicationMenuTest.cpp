#include "ApplicationMenuItems.h"
#include "InstallerApp.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// The application menu in the Mac's menu bar, under Qt's cocoa platform, once the program has
// set itself up: Qt gives it English titles, which must be French like the rest of the program.
class ApplicationMenuTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void titlesAreFrench_data();
    void titlesAreFrench();
    void cleanupTestCase();

private:
    std::unique_ptr<InstallerApp> m_program;
};

void ApplicationMenuTest::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("cocoa"))
        QSKIP("The menu bar is the cocoa platform's");
    m_program = std::make_unique<InstallerApp>();
    QCoreApplication::processEvents();
}

void ApplicationMenuTest::titlesAreFrench_data() {
    // The item's action, and its title, where %1 stands for the program's name.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::newRow("Hide") << "hide:" << QStringLiteral("Masquer %1");
    QTest::newRow("Hide Others") << "hideOtherApplications:"
                                 << QStringLiteral("Masquer les autres");
    QTest::newRow("Show All") << "unhideAllApplications:" << QStringLiteral("Tout afficher");
    QTest::newRow("Quit") << "terminate:" << QStringLiteral("Quitter %1");
}

void ApplicationMenuTest::titlesAreFrench() {
    QFETCH(QString, action);
    QFETCH(QString, title);

    QStringList parts;
    for (const QString &part : title.split(QStringLiteral("%1")))
        parts.append(QRegularExpression::escape(part));
    const QRegularExpression expected(
        QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".+"))));
    const QString seen = applicationMenuTitle(action);
    QVERIFY2(expected.match(seen).hasMatch(), qPrintable(seen));
}

void ApplicationMenuTest::cleanupTestCase() {
    m_program.reset();
}

QTEST_MAIN(ApplicationMenuTest)
#include "ApplicationMenuTest.moc"
