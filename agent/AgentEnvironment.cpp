#include "AgentEnvironment.h"

#include <QSet>

#include <utility>

// Apple's headers do not declare it.
extern char **environ;

namespace {

QByteArrayView nameOf(const QByteArray &entry) {
    return QByteArrayView(entry).first(entry.indexOf('='));
}

} // namespace

AgentEnvironment AgentEnvironment::ofThisProgram() {
    AgentEnvironment environment;
    QSet<QByteArray> seen;
    for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const QByteArray variable(*entry);
        const qsizetype separator = variable.indexOf('=');
        // getenv finds neither an entry without '=' nor one with an empty name.
        if (separator <= 0)
            continue;
        // getenv answers with the first entry of a name: so does the agent's copy.
        const QByteArray name = variable.first(separator);
        if (seen.contains(name))
            continue;
        seen.insert(name);
        environment.m_entries.append(variable);
    }
    return environment;
}

qsizetype AgentEnvironment::indexOf(QByteArrayView name) const {
    for (qsizetype index = 0; index < m_entries.size(); ++index) {
        if (nameOf(m_entries[index]) == name)
            return index;
    }
    return -1;
}

bool AgentEnvironment::contains(QByteArrayView name) const {
    return indexOf(name) >= 0;
}

void AgentEnvironment::insert(QByteArrayView name, QByteArrayView value) {
    QByteArray entry = name.toByteArray();
    entry.append('=').append(value);
    if (const qsizetype index = indexOf(name); index >= 0)
        m_entries[index] = std::move(entry);
    else
        m_entries.append(std::move(entry));
}

void AgentEnvironment::remove(QByteArrayView name) {
    m_entries.removeIf([name](const QByteArray &entry) { return nameOf(entry) == name; });
}

void AgentEnvironment::removeStartingWith(QByteArrayView prefix) {
    m_entries.removeIf(
        [prefix](const QByteArray &entry) { return nameOf(entry).startsWith(prefix); });
}
