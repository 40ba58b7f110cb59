#pragma once

#include <QTest>

// Qt Test's checks, made once the condition holds or `timeout` milliseconds have passed. The
// event loop runs meanwhile and the condition is looked at after each of its rounds
// (QTest::qWaitFor), not at fixed steps; the check is then made whatever came, so that a failure
// says what QVERIFY or QCOMPARE would.
#define WAIT_VERIFY(condition, timeout)                                                            \
    do {                                                                                           \
        (void)QTest::qWaitFor([&] { return static_cast<bool>(condition); }, (timeout));            \
        QVERIFY(condition);                                                                        \
    } while (false)

#define WAIT_VERIFY2(condition, message, timeout)                                                  \
    do {                                                                                           \
        (void)QTest::qWaitFor([&] { return static_cast<bool>(condition); }, (timeout));            \
        QVERIFY2(condition, message);                                                              \
    } while (false)

#define WAIT_COMPARE(actual, expected, timeout)                                                    \
    do {                                                                                           \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, (timeout));                  \
        QCOMPARE(actual, expected);                                                                \
    } while (false)

// Qt Test's own default, for what waits for no agent run.
inline constexpr int defaultWaitTimeout = 5000;
