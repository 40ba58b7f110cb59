#include "SetupError.h"

#include <QTest>

#include <exception>
#include <new>
#include <system_error>

Q_DECLARE_METATYPE(std::exception_ptr)

class SetupErrorTest : public QObject {
    Q_OBJECT

private slots:
    void messageForAnyFailure_data();
    void messageForAnyFailure();
};

void SetupErrorTest::messageForAnyFailure_data() {
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QString>("message");

    const QString unavailable = SetupError(SetupError::agentUnavailable).message();
    QTest::newRow("setup error") << std::make_exception_ptr(SetupError(SetupError::refusedCode))
                                 << SetupError(SetupError::refusedCode).message();
    QTest::newRow("out of memory") << std::make_exception_ptr(std::bad_alloc()) << unavailable;
    QTest::newRow("thread not started")
        << std::make_exception_ptr(
               std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)))
        << unavailable;
    QTest::newRow("not an exception class") << std::make_exception_ptr(42) << unavailable;
}

void SetupErrorTest::messageForAnyFailure() {
    QFETCH(std::exception_ptr, failure);
    QFETCH(QString, message);
    QCOMPARE(SetupError::messageFor(failure), message);
}

QTEST_GUILESS_MAIN(SetupErrorTest)
#include "SetupErrorTest.moc"
