#include "AgentStatus.h"

#include <QTest>

// Rows give `state` and `service` as QVariant; an invalid QVariant stands for "none".
class AgentStatusTest : public QObject {
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void refuses_data();
    void refuses();
};

void AgentStatusTest::decodes_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("paired");
    QTest::addColumn<QVariant>("state");
    QTest::addColumn<QVariant>("service");
    QTest::addColumn<bool>("canReusePairing");

    const QVariant none;
    QTest::newRow("paired, nothing else")
        << QByteArray(R"({"paired":true})") << true << none << none << true;
    QTest::newRow("not paired") << QByteArray(R"({"paired":false})") << false << none << none
                                << false;
    QTest::newRow("state null") << QByteArray(R"({"paired":true,"state":null})") << true << none
                                << none << true;
    QTest::newRow("repair needed")
        << QByteArray(R"({"paired":true,"state":"repair-needed","service":true})") << true
        << QVariant(QStringLiteral("repair-needed")) << QVariant(true) << false;
    QTest::newRow("repair needed in other case")
        << QByteArray(R"({"paired":true,"state":"Repair-Needed"})") << true
        << QVariant(QStringLiteral("Repair-Needed")) << none << true;
    QTest::newRow("repair needed with trailing space")
        << QByteArray(R"({"paired":true,"state":"repair-needed "})") << true
        << QVariant(QStringLiteral("repair-needed ")) << none << true;
    QTest::newRow("repair needed behind U+FEFF")
        << QByteArray(R"({"paired":true,"state":"\ufeffrepair-needed"})") << true
        << QVariant(QStringLiteral(u"\uFEFFrepair-needed")) << none << true;
    QTest::newRow("repair needed with escapes")
        << QByteArray(R"({"paired":true,"state":"repair\u002dneeded"})") << true
        << QVariant(QStringLiteral("repair-needed")) << none << false;
    QTest::newRow("empty state") << QByteArray(R"({"paired":true,"state":""})") << true
                                 << QVariant(QString()) << none << true;
    QTest::newRow("other state") << QByteArray(R"({"paired":true,"state":"connected"})") << true
                                 << QVariant(QStringLiteral("connected")) << none << true;
    QTest::newRow("not paired, repair needed")
        << QByteArray(R"({"paired":false,"state":"repair-needed"})") << false
        << QVariant(QStringLiteral("repair-needed")) << none << false;
    QTest::newRow("not paired, other state")
        << QByteArray(R"({"state":"connected","paired":false})") << false
        << QVariant(QStringLiteral("connected")) << none << false;
    QTest::newRow("service false") << QByteArray(R"({"paired":true,"service":false})") << true
                                   << none << QVariant(false) << true;
    QTest::newRow("service null and an unknown array")
        << QByteArray(R"({"paired":true,"service":null,"printers":[1,"a",{}]})") << true << none
        << none << true;
    QTest::newRow("keys in other case are unknown keys")
        << QByteArray(R"({"paired":true,"State":"repair-needed","SERVICE":"x"})") << true << none
        << none << true;
    QTest::newRow("whitespace around the object")
        << QByteArray(" \t\r\n{ \"paired\" : true }\n\n") << true << none << none << true;
    // Numbers are never read: one beyond a double's range under an unknown key is no fault.
    QTest::newRow("1e400 under an unknown key")
        << QByteArray(R"({"paired":true,"x":1e400})") << true << none << none << true;
    QTest::newRow("huge numbers in an unknown array")
        << QByteArray(R"({"x":[-1E+400,0.5e-999,)" + QByteArray(400, '9') +
                      R"(],"paired":true,"state":"1e400"})")
        << true << QVariant(QStringLiteral("1e400")) << none << true;
    QTest::newRow("non-ASCII state") << QByteArray("{\"paired\":true,\"state\":\"jumel\xc3\xa9\"}")
                                     << true << QVariant(QStringLiteral(u"jumelé")) << none << true;
}

void AgentStatusTest::decodes() {
    QFETCH(QByteArray, json);
    QFETCH(bool, paired);
    QFETCH(QVariant, state);
    QFETCH(QVariant, service);
    QFETCH(bool, canReusePairing);

    const auto decoded = AgentStatus::decode(json);
    QVERIFY(decoded.has_value());
    const AgentStatus &status = decoded.value();
    QCOMPARE(status.paired(), paired);
    QCOMPARE(status.state().has_value(), state.isValid());
    if (state.isValid())
        QCOMPARE(status.state().value(), state.toString());
    QCOMPARE(status.service().has_value(), service.isValid());
    if (service.isValid())
        QCOMPARE(status.service().value(), service.toBool());
    QCOMPARE(status.canReusePairing(), canReusePairing);
}

void AgentStatusTest::refuses_data() {
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("only whitespace") << QByteArray(" \n");
    QTest::newRow("not JSON") << QByteArray("paired: true");
    QTest::newRow("paired missing") << QByteArray(R"({"state":"connected"})");
    QTest::newRow("paired null") << QByteArray(R"({"paired":null})");
    QTest::newRow("paired as string") << QByteArray(R"({"paired":"true"})");
    QTest::newRow("paired as number") << QByteArray(R"({"paired":1})");
    QTest::newRow("paired as a huge number") << QByteArray(R"({"paired":1e400})");
    QTest::newRow("service as a huge number") << QByteArray(R"({"paired":true,"service":1e400})");
    QTest::newRow("paired in other case") << QByteArray(R"({"Paired":true})");
    QTest::newRow("state as number") << QByteArray(R"({"paired":true,"state":1})");
    QTest::newRow("state as boolean") << QByteArray(R"({"paired":true,"state":false})");
    QTest::newRow("service as string") << QByteArray(R"({"paired":true,"service":"yes"})");
    QTest::newRow("service as number") << QByteArray(R"({"paired":true,"service":0})");
    QTest::newRow("top-level array") << QByteArray(R"([{"paired":true}])");
    QTest::newRow("top-level true") << QByteArray("true");
    QTest::newRow("two objects") << QByteArray(R"({"paired":true}{"paired":true})");
    QTest::newRow("two objects on two lines")
        << QByteArray("{\"paired\":true}\n{\"paired\":true}\n");
    QTest::newRow("warning line before the object")
        << QByteArray("warning: slow disk\n{\"paired\":true}\n");
    QTest::newRow("byte order mark before the object")
        << QByteArray("\xEF\xBB\xBF{\"paired\":true}");
    QTest::newRow("text after the object") << QByteArray("{\"paired\":true}\ndone\n");
    QTest::newRow("unterminated") << QByteArray(R"({"paired":true)");
    QTest::newRow("trailing comma") << QByteArray(R"({"paired":true,})");
    QTest::newRow("single quotes") << QByteArray("{'paired':true}");
    QTest::newRow("comment") << QByteArray("{\"paired\":true /* ok */}");
    QTest::newRow("unquoted key") << QByteArray("{paired:true}");
    QTest::newRow("control character in a string")
        << QByteArray("{\"paired\":true,\"state\":\"a\tb\"}");
    QTest::newRow("unknown escape") << QByteArray(R"({"paired":true,"state":"\a"})");
    QTest::newRow("number 1.") << QByteArray(R"({"paired":true,"x":1.})");
    QTest::newRow("number .1") << QByteArray(R"({"paired":true,"x":.1})");
    QTest::newRow("number 2.e3") << QByteArray(R"({"paired":true,"x":2.e3})");
    QTest::newRow("number with leading zero") << QByteArray(R"({"paired":true,"x":01})");
    QTest::newRow("number 1e") << QByteArray(R"({"paired":true,"x":1e})");
    QTest::newRow("number -") << QByteArray(R"({"paired":true,"x":-})");
    QTest::newRow("number +1") << QByteArray(R"({"paired":true,"x":+1})");
    QTest::newRow("two numbers run together") << QByteArray(R"({"paired":true,"x":1e400-1})");
    QTest::newRow("number right after a literal") << QByteArray(R"({"paired":true1e400})");
    QTest::newRow("escaped quote before a number")
        << QByteArray(R"({"paired":true,"state":"a"1e400})");
    QTest::newRow("NaN") << QByteArray(R"({"paired":true,"x":NaN})");
    QTest::newRow("ill-formed UTF-8 in a string")
        << QByteArray("{\"paired\":true,\"state\":\"\xc3\x28\"}");
    QTest::newRow("NUL after the object") << QByteArray("{\"paired\":true}\0", 16);
}

void AgentStatusTest::refuses() {
    QFETCH(QByteArray, json);
    QVERIFY(!AgentStatus::decode(json).has_value());
}

QTEST_GUILESS_MAIN(AgentStatusTest)
#include "AgentStatusTest.moc"
