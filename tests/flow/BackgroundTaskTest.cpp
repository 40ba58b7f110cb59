#include "BackgroundTask.h"
#include "SetupError.h"
#include "WaitFor.h"

#include <QCoroTask>
#include <QTest>
#include <QThread>

#include <new>
#include <vector>

// The flows rely on a failure keeping its own type across the thread, on the awaiting
// coroutine going on in its own thread, and on no run waiting for another to end.
class BackgroundTaskTest : public QObject {
    Q_OBJECT

private slots:
    void returnsTheResultOnTheAwaitingThread();
    void keepsTheExceptionType();
    void runsEachWorkOnItsOwnThread();
};

void BackgroundTaskTest::returnsTheResultOnTheAwaitingThread() {
    auto run = []() -> QCoro::Task<bool> {
        QThread *worker = nullptr;
        BackgroundTask task([&worker] {
            worker = QThread::currentThread();
            return 42;
        });
        const int result = co_await task;
        co_return result == 42 && worker != QThread::currentThread() &&
            QThread::currentThread() == qApp->thread();
    };
    QVERIFY(QCoro::waitFor(run()));
}

void BackgroundTaskTest::keepsTheExceptionType() {
    auto setupFailure = []() -> QCoro::Task<SetupError::Case> {
        try {
            BackgroundTask task([] { throw SetupError(SetupError::rateLimited); });
            co_await task;
        } catch (const SetupError &error) {
            co_return error.value();
        }
        co_return SetupError::invalidCode;
    };
    QCOMPARE(QCoro::waitFor(setupFailure()), SetupError::rateLimited);

    auto otherFailure = []() -> QCoro::Task<QString> {
        try {
            BackgroundTask task([]() -> bool { throw std::bad_alloc(); });
            (void)co_await task;
        } catch (const SetupError &) {
            co_return QStringLiteral("setup error");
        } catch (const std::bad_alloc &) {
            co_return QStringLiteral("bad_alloc");
        }
        co_return QStringLiteral("none");
    };
    QCOMPARE(QCoro::waitFor(otherFailure()), QStringLiteral("bad_alloc"));
}

void BackgroundTaskTest::runsEachWorkOnItsOwnThread() {
    // More blocked runs than a default pool has threads: one more must still finish.
    const int blocked = QThread::idealThreadCount() + 2;
    std::atomic_bool release = false;
    std::atomic_int waiting = 0;
    auto block = [&]() -> QCoro::Task<> {
        BackgroundTask task([&] {
            ++waiting;
            while (!release)
                QThread::msleep(5);
        });
        co_await task;
    };
    std::vector<QCoro::Task<>> stuck;
    stuck.reserve(static_cast<size_t>(blocked));
    for (int i = 0; i < blocked; ++i)
        stuck.push_back(block());

    auto quick = []() -> QCoro::Task<int> {
        BackgroundTask task([] { return 7; });
        co_return co_await task;
    };
    QCOMPARE(QCoro::waitFor(quick()), 7);
    WAIT_COMPARE(waiting.load(), blocked, defaultWaitTimeout);
    release = true;
    for (auto &task : stuck)
        QCoro::waitFor(task);
}

QTEST_GUILESS_MAIN(BackgroundTaskTest)
#include "BackgroundTaskTest.moc"
