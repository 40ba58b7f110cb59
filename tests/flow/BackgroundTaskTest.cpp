#include "BackgroundTask.h"
#include "SetupError.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QTest>
#include <QThread>

#include <stdexcept>

template <typename T>
static QCoro::Task<T> awaited(QFuture<T> future) {
    if constexpr (std::is_void_v<T>)
        co_await future;
    else
        co_return co_await future;
}

// The flows rely on a failure keeping its own type across the thread, and on the wait being
// resumed on the thread that awaited.
class BackgroundTaskTest : public QObject {
    Q_OBJECT

private slots:
    void returnsTheResultOnTheAwaitingThread();
    void keepsTheExceptionType();
    void runsEachWorkOnItsOwnThread();
};

void BackgroundTaskTest::returnsTheResultOnTheAwaitingThread() {
    QThread *worker = nullptr;
    const auto result = QCoro::waitFor(awaited(BackgroundTask::run([&worker] {
        worker = QThread::currentThread();
        return 42;
    })));
    QCOMPARE(result, 42);
    QVERIFY(worker != QThread::currentThread());
}

void BackgroundTaskTest::keepsTheExceptionType() {
    auto setupFailure = []() -> QCoro::Task<SetupError::Case> {
        try {
            auto run = BackgroundTask::run([] { throw SetupError(SetupError::rateLimited); });
            co_await run;
        } catch (const SetupError &error) {
            co_return error.value();
        }
        co_return SetupError::invalidCode;
    };
    QCOMPARE(QCoro::waitFor(setupFailure()), SetupError::rateLimited);

    auto otherFailure = []() -> QCoro::Task<QString> {
        try {
            auto run = BackgroundTask::run([]() -> bool { throw std::runtime_error("x"); });
            (void)co_await run;
        } catch (const SetupError &) {
            co_return QStringLiteral("setup error");
        } catch (const std::runtime_error &) {
            co_return QStringLiteral("runtime error");
        }
        co_return QStringLiteral("none");
    };
    QCOMPARE(QCoro::waitFor(otherFailure()), QStringLiteral("runtime error"));
}

void BackgroundTaskTest::runsEachWorkOnItsOwnThread() {
    // More blocked runs than a default pool has threads: the last one must still finish.
    const int blocked = QThread::idealThreadCount() + 2;
    std::atomic_bool release = false;
    std::atomic_int waiting = 0;
    QList<QFuture<void>> stuck;
    for (int i = 0; i < blocked; ++i)
        stuck.append(BackgroundTask::run([&] {
            ++waiting;
            while (!release)
                QThread::msleep(5);
        }));
    QCOMPARE(QCoro::waitFor(awaited(BackgroundTask::run([] { return 7; }))), 7);
    QTRY_COMPARE(waiting.load(), blocked);
    release = true;
    for (auto &future : stuck)
        QCoro::waitFor(awaited(future));
}

QTEST_GUILESS_MAIN(BackgroundTaskTest)
#include "BackgroundTaskTest.moc"
