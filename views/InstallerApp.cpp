#include "InstallerApp.h"

#include "BackgroundTask.h"
#include "Symbol.h"

#include <QApplication>
#include <QDir>
#include <QStyleFactory>

namespace {

AgentCommands bundledAgent() {
    // The program lives in <bundle>/Contents/MacOS, beside the agent it drives.
    const QString bundle =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
    return AgentCommands(bundle + QStringLiteral("/Contents/MacOS/print-agent"));
}

QIcon preparedIcon() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QIcon icon = Symbol::applicationIcon();
    QApplication::setWindowIcon(icon);
    return icon;
}

} // namespace

InstallerApp::InstallerApp()
    : m_installer(bundledAgent())
    , m_window(m_installer, preparedIcon()) {
    m_window.setObjectName(QStringLiteral("installation"));
    m_window.setWindowTitle(QCoreApplication::translate("InstallerApp", "Agent d’impression Vesk"));
    QObject::connect(&m_closeSignals, &CloseSignals::received, &m_window, &QWidget::close);
}

int InstallerApp::exec() {
    m_window.show();
    const int status = QApplication::exec();
    // Whatever ended the loop, no agent run outlives the program, and none is cut off halfway.
    m_installer.stop();
    BackgroundThreads::waitForAll();
    // The runs' results are handed over, and dropped, before the model goes.
    QCoreApplication::sendPostedEvents();
    return status;
}
