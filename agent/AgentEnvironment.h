#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

// An agent's whole environment as the bytes the system holds, `NAME=value` entries with one
// entry per name: names and values need not be text in any encoding, and none is converted.
class AgentEnvironment {
public:
    AgentEnvironment() = default;

    // This program's environment, read now. A name that appears more than once keeps the value
    // that getenv gives it, which is its first one; entries without a name are left out.
    [[nodiscard]] static AgentEnvironment ofThisProgram();

    [[nodiscard]] bool contains(QByteArrayView name) const;
    // Sets `name`, in the place it had if it was there, else at the end.
    void insert(QByteArrayView name, QByteArrayView value);
    void remove(QByteArrayView name);
    // Removes every variable whose name begins with `prefix`, compared byte for byte.
    void removeStartingWith(QByteArrayView prefix);

    [[nodiscard]] const QByteArrayList &entries() const { return m_entries; }

private:
    [[nodiscard]] qsizetype indexOf(QByteArrayView name) const;

    QByteArrayList m_entries;
};
