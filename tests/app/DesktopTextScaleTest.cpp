#include "DesktopTextScale.h"
#include "WaitFor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

// The text size a Wayland desktop asks for, read from a settings portal on a bus of the
// test's own, which holds nothing but what each row starts on it.
class DesktopTextScaleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsTheFactorTheDesktopGives_data();
    void readsTheFactorTheDesktopGives();

private:
    QTemporaryDir m_folder;
    QProcess m_bus;
    QString m_address;
};

void DesktopTextScaleTest::initTestCase() {
    QVERIFY(m_folder.isValid());
    // No service folder: nothing on the machine is started on the bus by name.
    QFile config(m_folder.filePath(QStringLiteral("bus.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                     .arg(m_folder.path())
                     .toUtf8());
    config.close();
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    QVERIFY2(m_bus.waitForStarted(), qPrintable(m_bus.errorString()));
    WAIT_VERIFY(m_bus.canReadLine() || m_bus.state() == QProcess::NotRunning, 60000);
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY2(!m_address.isEmpty(), m_bus.readAllStandardError().constData());
    QVERIFY(QDBusConnection::connectToBus(m_address, QStringLiteral("test")).isConnected());
}

void DesktopTextScaleTest::cleanupTestCase() {
    QDBusConnection::disconnectFromBus(QStringLiteral("test"));
    m_bus.kill();
    m_bus.waitForFinished();
}

void DesktopTextScaleTest::readsTheFactorTheDesktopGives_data() {
    QTest::addColumn<bool>("portal");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<qreal>("factor");

    QTest::newRow("large text") << true << QByteArray("1.25") << 1.25;
    QTest::newRow("the largest the desktop allows") << true << QByteArray("3") << 3.0;
    QTest::newRow("smaller text") << true << QByteArray("0.8") << 0.8;
    QTest::newRow("the default") << true << QByteArray("1") << 1.0;
    // What no desktop's own setting can give is not a size to draw in.
    QTest::newRow("zero") << true << QByteArray("0") << 1.0;
    QTest::newRow("negative") << true << QByteArray("-1.25") << 1.0;
    QTest::newRow("too large") << true << QByteArray("40") << 1.0;
    QTest::newRow("not a number") << true << QByteArray("nan") << 1.0;
    QTest::newRow("a text") << true << QByteArray("'1.25'") << 1.0;
    QTest::newRow("no such setting") << true << QByteArray() << 1.0;
    QTest::newRow("no answer") << true << QByteArray("silent") << 1.0;
    QTest::newRow("no portal") << false << QByteArray() << 1.0;
}

void DesktopTextScaleTest::readsTheFactorTheDesktopGives() {
    QFETCH(bool, portal);
    QFETCH(QByteArray, answer);
    QFETCH(qreal, factor);

    QFile answerFile(m_folder.filePath(QStringLiteral("answer")));
    QVERIFY(answerFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    answerFile.write(answer);
    answerFile.close();

    QProcess settingsPortal;
    if (portal) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        settingsPortal.setProcessEnvironment(environment);
        settingsPortal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        settingsPortal.start(QStringLiteral(FAKE_SETTINGS_PORTAL_PATH), {answerFile.fileName()});
        WAIT_VERIFY(settingsPortal.canReadLine() || settingsPortal.state() == QProcess::NotRunning,
                    60000);
        QCOMPARE(settingsPortal.readLine().trimmed(), QByteArray("ready"));
    }

    const QDBusConnection bus(QStringLiteral("test"));
    // Long enough for any answer on a loaded machine; the silent portal's row waits it out.
    const auto timeout = answer == "silent" ? 200ms : 60s;
    QCOMPARE(DesktopTextScale::fromSettingsPortal(bus, timeout), factor);

    settingsPortal.kill();
    settingsPortal.waitForFinished();
    // The next row's portal takes the name once the bus has let it go.
    WAIT_VERIFY(
        !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")),
        60000);
}

QTEST_GUILESS_MAIN(DesktopTextScaleTest)
#include "DesktopTextScaleTest.moc"
