#include "InstallerApp.h"

#include "DesktopTextScale.h"
#include "MacAppearance.h"
#include "PlatformShell.h"
#include "ProgramIcon.h"
#include "Theme.h"

#include <QApplication>
#include <QDir>
#include <QLocale>

#include <utility>

namespace {

AgentCommands bundledAgent(const LaunchFeedback &launch) {
    // The program lives in <bundle>/Contents/MacOS, beside the agent it drives.
    const QString bundle =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
    AgentEnvironment environment = AgentCommands::defaultEnvironment();
    launch.restoreLaunchersEnvironment(environment);
    for (const QByteArray &name : WidgetKit::Theme::variablesSetForQt())
        environment.remove(name);
    return AgentCommands(bundle + QStringLiteral("/Contents/MacOS/print-agent"), {}, {}, {},
                         std::move(environment));
}

} // namespace

InstallerApp::Setup::Setup()
    : icon(programIcon()) {
    // The program speaks French whatever the user's locale, and so do the texts Qt shows
    // itself, such as the code field's context menu: their translations are built into the
    // program, from the Qt it was built with, so they do not depend on what lies beside it.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    if (qtTranslations.load(QStringLiteral(":/i18n/qtbase_fr.qm")))
        QCoreApplication::installTranslator(&qtTranslations);
    // The window's class under X11, whatever the executable is called; the desktop entry says
    // it as StartupWMClass. Under Wayland the desktop file name is the application's id.
    QCoreApplication::setApplicationName(QStringLiteral("vesk-print-agent-setup"));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.vesk.PrintAgentSetup"));
    WidgetKit::Theme::applyToApplication(DesktopTextScale::unapplied());
    forceLightAppearance();
    PlatformShell::setApplicationIcon(icon);
}

InstallerApp::InstallerApp(LaunchFeedback launch)
    : m_launch(std::move(launch))
    , m_installer(bundledAgent(m_launch))
    , m_window(m_installer, m_setup.icon)
    , m_displayLoss([this] { endWithoutDisplay(); }) {
    m_window.setObjectName(QStringLiteral("installation"));
    QObject::connect(&m_closeSignals, &CloseSignals::received, &m_window, &QWidget::close);
    QObject::connect(&m_window, &InstallerView::finishRequested, qApp, &QCoreApplication::quit);
}

void InstallerApp::endWithoutDisplay() {
    m_installer.stop();
    // No window shows the run's progress any more, but the program is still there to end it.
    while (!Installer::waitForRuns(std::chrono::milliseconds(50))) {
        if (CloseSignals::takePending())
            m_installer.abandon();
    }
}

int InstallerApp::exec(std::optional<std::chrono::milliseconds> runsLimit) {
    m_window.show();
    m_launch.windowShown(m_window.windowHandle());
    const int status = QApplication::exec();
    // Whatever ended the loop, no agent run outlives the program, and none is cut off halfway;
    // their results are handed over, and dropped, before the model goes.
    m_installer.stop();
    if (!Installer::finishRuns(runsLimit))
        return unfinishedRuns;
    return status;
}
