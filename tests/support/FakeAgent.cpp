#include "FakeAgent.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <utility>

namespace {

QList<QByteArray> splitRecords(const QByteArray &data) {
    QList<QByteArray> records = data.split('\0');
    if (!records.isEmpty() && records.constLast().isEmpty())
        records.removeLast();
    return records;
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

FakeAgent::FakeAgent(const QByteArray &body, QString path)
    : m_path(path.isEmpty() ? m_dir.filePath(QStringLiteral("print-agent")) : std::move(path)) {
    setBody(body);
}

QString FakeAgent::path() const {
    return m_path;
}

void FakeAgent::setBody(const QByteArray &body) {
    // The recording prologue is the one the end-to-end tests' fake agent uses too.
    QByteArray script = readFile(QStringLiteral(FAKE_AGENT_SCRIPT));
    QVERIFY(!script.isEmpty());
    script.replace("@RECORD_CALL@", RECORD_CALL_PATH);
    script.replace("@RECORDS@", QFile::encodeName(m_dir.path()));
    script += body + "\n";
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(script) == script.size());
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QList<QStringList> FakeAgent::calls() const {
    QList<QStringList> result;
    for (int n = 0; QFileInfo::exists(m_dir.filePath(QStringLiteral("call.%1").arg(n))); ++n) {
        QStringList arguments;
        const QString file = m_dir.filePath(QStringLiteral("call.%1/arguments").arg(n));
        for (const QByteArray &argument : splitRecords(readFile(file)))
            arguments.append(QString::fromUtf8(argument));
        result.append(arguments);
    }
    return result;
}

QStringList FakeAgent::commands() const {
    QStringList result;
    for (const QStringList &call : calls())
        result.append(call.value(0));
    return result;
}

QProcessEnvironment FakeAgent::environmentOf(int call) const {
    QProcessEnvironment environment;
    const QString file = m_dir.filePath(QStringLiteral("call.%1/environment").arg(call));
    for (const QByteArray &variable : splitRecords(readFile(file))) {
        const qsizetype separator = variable.indexOf('=');
        environment.insert(QString::fromLocal8Bit(variable.left(separator)),
                           QString::fromLocal8Bit(variable.mid(separator + 1)));
    }
    return environment;
}

QList<QByteArray> FakeAgent::environmentEntriesOf(int call) const {
    return splitRecords(readFile(m_dir.filePath(QStringLiteral("call.%1/environment").arg(call))));
}

qint64 FakeAgent::writtenPid() const {
    const QByteArray text = readFile(m_dir.filePath(QStringLiteral("pid"))).trimmed();
    bool ok = false;
    const qint64 pid = text.toLongLong(&ok);
    return ok && pid > 0 ? pid : -1;
}

QByteArray FakeAgent::gate(const QByteArray &name, std::chrono::seconds giveUpAfter) {
    // The shell function of the recording prologue (fake-agent.sh).
    QByteArray command = "gate '" + name + "'";
    if (giveUpAfter.count() > 0)
        command += ' ' + QByteArray::number(static_cast<qint64>(giveUpAfter.count()));
    return command;
}

void FakeAgent::release(const QByteArray &name) const {
    const QString file = QStringLiteral("go") +
                         (name.isEmpty() ? QString() : QLatin1Char('-') + QString::fromUtf8(name));
    QFile go(m_dir.filePath(file));
    QVERIFY(go.open(QIODevice::WriteOnly));
}

QByteArray agentAnswering(const QByteArray &status, const QByteArray &pair,
                          const QByteArray &install) {
    return "case \"$1\" in\nstatus) " + status + ";;\npair) " + pair + ";;\ninstall) " + install +
           ";;\nesac";
}
