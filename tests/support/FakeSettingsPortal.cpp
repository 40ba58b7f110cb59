// A desktop's settings portal that answers for the text scaling factor only, with what a file
// says when it is asked:
//
//     fake-settings-portal ANSWER-FILE
//
// A number: that factor, wrapped as the real portal wraps it. A text in quotes: that text as the
// value. "silent": no answer at all. No file, or an empty one: the error the portal gives for a
// setting it does not have. It serves on the session bus and prints "ready" once it owns the
// portal's name.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QObject>
#include <QTextStream>

#include <cstdio>
#include <utility>

namespace {

class Settings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit Settings(QString answerFile)
        : m_answerFile(std::move(answerFile)) {}

public slots:
    // Named as the portal names it.
    QDBusVariant Read(const QString &group, const QString &key) {
        setDelayedReply(true);
        QFile file(m_answerFile);
        const QString answer = file.open(QIODevice::ReadOnly)
                                   ? QString::fromUtf8(file.readAll()).trimmed()
                                   : QString();
        if (answer == QLatin1String("silent"))
            return {};
        bool isNumber = false;
        const double factor = answer.toDouble(&isNumber);
        QVariant value;
        if (isNumber)
            value = factor;
        else if (answer.size() >= 2 && answer.startsWith(u'\'') && answer.endsWith(u'\''))
            value = answer.mid(1, answer.size() - 2);
        const bool known = group == QLatin1String("org.gnome.desktop.interface") &&
                           key == QLatin1String("text-scaling-factor") && value.isValid();
        const QDBusMessage question = message();
        connection().send(known ? question.createReply(QVariant::fromValue(
                                      QDBusVariant(QVariant::fromValue(QDBusVariant(value)))))
                                : question.createErrorReply(
                                      QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                      QStringLiteral("Requested setting not found")));
        return {};
    }

private:
    QString m_answerFile;
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: fake-settings-portal ANSWER-FILE\n", stderr);
        return 2;
    }
    Settings settings(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake-settings-portal: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "FakeSettingsPortal.moc"
