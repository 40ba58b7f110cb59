#include "AgentCommands.h"
#include "Installer.h"
#include "InstallerView.h"
#include "Symbol.h"

#include <QApplication>
#include <QDir>
#include <QStyleFactory>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QIcon icon = Symbol::applicationIcon();
    QApplication::setWindowIcon(icon);

    // The program lives in <bundle>/Contents/MacOS, beside the agent it drives.
    const QString bundle =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
    Installer installer(AgentCommands(bundle + QStringLiteral("/Contents/MacOS/print-agent")));

    InstallerView window(installer, icon);
    window.setObjectName(QStringLiteral("installation"));
    window.setWindowTitle(QCoreApplication::translate("InstallerApp", "Agent d’impression Vesk"));
    // For timing a launch from outside: leave once the form is drawn with the focus in its code
    // field, the moment a person could start typing.
    if (QCoreApplication::arguments().contains(QStringLiteral("--quit-when-ready"))) {
        QObject::connect(&application, &QApplication::focusChanged, &window,
                         [&window](QWidget *, QWidget *now) {
                             if (now == nullptr || now->objectName() != QLatin1String("codeField"))
                                 return;
                             // After the layout that showing the form has queued.
                             QMetaObject::invokeMethod(
                                 &window,
                                 [&window] {
                                     window.repaint();
                                     QCoreApplication::quit();
                                 },
                                 Qt::QueuedConnection);
                         });
    }
    window.show();
    return QApplication::exec();
}
