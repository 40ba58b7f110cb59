#include "CloseSignals.h"
#include "WaitFor.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

// The program's window closes on these signals; here, that each one reaches the event loop
// instead of ending the process, and that none ends it before or after the instance exists.
class CloseSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void eachSignalBecomesARequest_data();
    void eachSignalBecomesARequest();
    void neverEndTheProcess();
    void requestsThatKeepComingLetTheLoopRun();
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
    WAIT_COMPARE(received.size(), 1, defaultWaitTimeout);
    QCOMPARE(received.at(0).at(0).toInt(), signalNumber);

    // Two at once are two requests; neither is lost.
    QCOMPARE(::raise(signalNumber), 0);
    QCOMPARE(::raise(signalNumber), 0);
    WAIT_COMPARE(received.size(), 3, defaultWaitTimeout);
}

void CloseSignalsTest::neverEndTheProcess() {
    // Before the instance: kept until it exists, as while the program starts.
    CloseSignals::catchFromNowOn();
    QCOMPARE(::raise(SIGTERM), 0);
    {
        CloseSignals signals_;
        QSignalSpy received(&signals_, &CloseSignals::received);
        WAIT_COMPARE(received.size(), 1, defaultWaitTimeout);
        QCOMPARE(received.at(0).at(0).toInt(), SIGTERM);
    }
    // After it, as while the program ends: the process is still here to say so.
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        QCOMPARE(::raise(signalNumber), 0);
    // Those were kept too, and reach a later instance rather than being lost.
    CloseSignals signals_;
    QSignalSpy received(&signals_, &CloseSignals::received);
    WAIT_COMPARE(received.size(), 3, defaultWaitTimeout);
}

void CloseSignalsTest::requestsThatKeepComingLetTheLoopRun() {
    // A sender that repeats itself, as a script sending SIGTERM in a loop until the program has
    // gone: here each request brings the next signal, a bounded number of times. The event loop
    // must run between them, for the window to close, and not only once they stop.
    constexpr int repeats = 1000;
    CloseSignals signals_;
    QSignalSpy received(&signals_, &CloseSignals::received);
    int raised = 0;
    int raisedWhenTheLoopRan = -1;
    connect(&signals_, &CloseSignals::received, &signals_, [&] {
        if (raised == 0) {
            QMetaObject::invokeMethod(
                &signals_, [&] { raisedWhenTheLoopRan = raised; }, Qt::QueuedConnection);
        }
        if (raised < repeats) {
            ++raised;
            ::raise(SIGTERM);
        }
    });
    QCOMPARE(::raise(SIGTERM), 0);
    WAIT_VERIFY(raisedWhenTheLoopRan >= 0, defaultWaitTimeout);
    QVERIFY2(raisedWhenTheLoopRan < repeats, qPrintable(QString::number(raisedWhenTheLoopRan)));
    // Every request is read all the same, and none is left for a later instance. Each one read
    // brings the next, so the loop runs round after round, without the pause between rounds of
    // a wait for a condition that no event brings.
    const QDeadlineTimer deadline(defaultWaitTimeout);
    while (received.size() < repeats + 1 && !deadline.hasExpired())
        QCoreApplication::processEvents();
    QCOMPARE(received.size(), repeats + 1);
}

QTEST_GUILESS_MAIN(CloseSignalsTest)
#include "CloseSignalsTest.moc"
