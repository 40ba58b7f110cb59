#include "CloseSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

// The program's window closes on these signals; here, that each one reaches the event loop
// instead of ending the process, and that the process's own handling comes back afterwards.
class CloseSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void eachSignalBecomesARequest_data();
    void eachSignalBecomesARequest();
    void previousHandlingComesBack();
};

void CloseSignalsTest::eachSignalBecomesARequest_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void CloseSignalsTest::eachSignalBecomesARequest() {
    QFETCH(int, signalNumber);

    CloseSignals signals_;
    QSignalSpy received(&signals_, &CloseSignals::received);
    QCOMPARE(::raise(signalNumber), 0);
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toInt(), signalNumber);

    // Two at once are two requests; neither is lost.
    QCOMPARE(::raise(signalNumber), 0);
    QCOMPARE(::raise(signalNumber), 0);
    QTRY_COMPARE(received.size(), 3);
}

void CloseSignalsTest::previousHandlingComesBack() {
    const auto before = std::signal(SIGHUP, SIG_IGN);
    {
        CloseSignals signals_;
        QSignalSpy received(&signals_, &CloseSignals::received);
        QCOMPARE(::raise(SIGHUP), 0);
        QTRY_COMPARE(received.size(), 1);
    }
    QVERIFY(std::signal(SIGHUP, before) == SIG_IGN);
}

QTEST_GUILESS_MAIN(CloseSignalsTest)
#include "CloseSignalsTest.moc"
