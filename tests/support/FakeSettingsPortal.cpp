// A desktop's settings portal that answers for the text scaling factor and the colour scheme,
// with what two files say when it is asked:
//
//     fake-settings-portal ANSWER-FILE [COLOR-SCHEME-FILE]
//
// ANSWER-FILE, for the text scaling factor: a number, that factor, wrapped as the real portal
// wraps it; a text in quotes, that text as the value; "silent", no answer at all; no file, or an
// empty one, the error the portal gives for a setting it does not have. COLOR-SCHEME-FILE, for
// org.freedesktop.appearance's color-scheme: a number (0 no preference, 1 dark, 2 light), or
// nothing for a desktop without the setting. It answers Read, ReadOne and ReadAll, as Qt and GTK
// ask, serves on the session bus and prints "ready" once it owns the portal's name.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QTextStream>
#include <QVariantMap>

#include <cstdio>
#include <utility>

namespace {

using AllSettings = QMap<QString, QVariantMap>;

const QString textGroup = QStringLiteral("org.gnome.desktop.interface");
const QString textKey = QStringLiteral("text-scaling-factor");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

QString contentOf(const QString &path) {
    QFile file(path);
    return !path.isEmpty() && file.open(QIODevice::ReadOnly)
               ? QString::fromUtf8(file.readAll()).trimmed()
               : QString();
}

class Settings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
    Q_PROPERTY(uint version READ version CONSTANT)

public:
    Settings(QString answerFile, QString colorSchemeFile)
        : m_answerFile(std::move(answerFile))
        , m_colorSchemeFile(std::move(colorSchemeFile)) {}

    [[nodiscard]] static uint version() { return 2; }

public slots:
    // Named as the portal names them.
    QDBusVariant Read(const QString &group, const QString &key) {
        // The first version of the portal wraps the value once more.
        answer(group, key, [](const QVariant &value) {
            return QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))));
        });
        return {};
    }

    QDBusVariant ReadOne(const QString &group, const QString &key) {
        answer(group, key,
               [](const QVariant &value) { return QVariant::fromValue(QDBusVariant(value)); });
        return {};
    }

    AllSettings ReadAll(const QStringList &groups) {
        setDelayedReply(true);
        if (contentOf(m_answerFile) == QLatin1String("silent"))
            return {};
        AllSettings all;
        for (const QString &group : {textGroup, appearanceGroup}) {
            const QVariantMap values = valuesOf(group);
            if (!values.isEmpty() && asked(groups, group))
                all.insert(group, values);
        }
        connection().send(message().createReply(QVariant::fromValue(all)));
        return {};
    }

private:
    // Whether `group` is among `groups`, each a name or a name ending in `*`; none asks for all.
    static bool asked(const QStringList &groups, const QString &group) {
        if (groups.isEmpty())
            return true;
        for (const QString &pattern : groups) {
            if (pattern == group ||
                (pattern.endsWith(u'*') && group.startsWith(pattern.chopped(1))))
                return true;
        }
        return false;
    }

    [[nodiscard]] QVariantMap valuesOf(const QString &group) const {
        QVariantMap values;
        if (group == textGroup) {
            const QString answer = contentOf(m_answerFile);
            bool isNumber = false;
            const double factor = answer.toDouble(&isNumber);
            if (isNumber)
                values.insert(textKey, factor);
            else if (answer.size() >= 2 && answer.startsWith(u'\'') && answer.endsWith(u'\''))
                values.insert(textKey, answer.mid(1, answer.size() - 2));
        } else if (group == appearanceGroup) {
            bool isNumber = false;
            const uint scheme = contentOf(m_colorSchemeFile).toUInt(&isNumber);
            if (isNumber)
                values.insert(colorSchemeKey, scheme);
        }
        return values;
    }

    template <typename Wrap>
    void answer(const QString &group, const QString &key, Wrap wrap) {
        setDelayedReply(true);
        if (contentOf(m_answerFile) == QLatin1String("silent"))
            return;
        const QVariant value = valuesOf(group).value(key);
        const QDBusMessage question = message();
        connection().send(
            value.isValid()
                ? question.createReply(wrap(value))
                : question.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                            QStringLiteral("Requested setting not found")));
    }

    QString m_answerFile;
    QString m_colorSchemeFile;
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fputs("usage: fake-settings-portal ANSWER-FILE [COLOR-SCHEME-FILE]\n", stderr);
        return 2;
    }
    qDBusRegisterMetaType<AllSettings>();
    Settings settings(QString::fromLocal8Bit(argv[1]),
                      argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings,
                            QDBusConnection::ExportAllSlots |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake-settings-portal: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "FakeSettingsPortal.moc"
