#include "StopRequest.h"

#include <QTest>

#include <atomic>
#include <optional>
#include <thread>

class StopRequestTest : public QObject {
    Q_OBJECT

private slots:
    void reactionRunsOnceWhenTheRequestIsMade_data();
    void reactionRunsOnceWhenTheRequestIsMade();
    void defaultRequestIsNeverMade();
    void endedReactionDoesNotRun();
    void requestRacesReactionsOnOtherThreads();
};

void StopRequestTest::reactionRunsOnceWhenTheRequestIsMade_data() {
    QTest::addColumn<bool>("madeBeforeRegistering");
    QTest::newRow("made while registered") << false;
    QTest::newRow("made before registering") << true;
}

void StopRequestTest::reactionRunsOnceWhenTheRequestIsMade() {
    QFETCH(bool, madeBeforeRegistering);
    const StopRequest request = StopRequest::create();
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): copies are what is tested.
    const StopRequest copy = request;
    QVERIFY(copy.possible());
    QVERIFY(!copy.requested());
    if (madeBeforeRegistering)
        request.requestStop();

    int runs = 0;
    const StopRequest::Reaction reaction(request, [&runs] { ++runs; });
    QCOMPARE(runs, madeBeforeRegistering ? 1 : 0);
    copy.requestStop();
    copy.requestStop();
    QCOMPARE(runs, 1);
    QVERIFY(request.requested());
}

void StopRequestTest::defaultRequestIsNeverMade() {
    const StopRequest request;
    int runs = 0;
    const StopRequest::Reaction reaction(request, [&runs] { ++runs; });
    request.requestStop();
    QVERIFY(!request.possible());
    QVERIFY(!request.requested());
    QCOMPARE(runs, 0);
}

void StopRequestTest::endedReactionDoesNotRun() {
    const StopRequest request = StopRequest::create();
    int runs = 0;
    std::optional<StopRequest::Reaction> ended;
    ended.emplace(request, [&runs] { runs += 10; });
    const StopRequest::Reaction kept(request, [&runs] { ++runs; });
    ended.reset();
    request.requestStop();
    QCOMPARE(runs, 1);
}

void StopRequestTest::requestRacesReactionsOnOtherThreads() {
    // Run under the thread sanitizer: a reaction that ends while the request is made must
    // either have run whole or not at all, and never after its end.
    for (int round = 0; round < 200; ++round) {
        const StopRequest request = StopRequest::create();
        std::atomic_int runs = 0;
        std::thread registering([&] {
            int local = 0;
            {
                const StopRequest::Reaction reaction(request, [&local] { ++local; });
            }
            runs += local;
        });
        request.requestStop();
        registering.join();
        QVERIFY(runs <= 1);
        QVERIFY(request.requested());
    }
}

QTEST_GUILESS_MAIN(StopRequestTest)
#include "StopRequestTest.moc"
