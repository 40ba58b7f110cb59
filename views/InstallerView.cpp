#include "InstallerView.h"

#include "AccessibleLineEdit.h"
#include "CompletionScreen.h"
#include "PairingForm.h"
#include "ProgressSection.h"
#include "WindowTexts.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

using namespace WidgetKit;

namespace {

bool agentAtWork(Installer::Phase phase) {
    return phase == Installer::Phase::pairing || phase == Installer::Phase::starting;
}

// The progress line shown while the phase is a working one; none while the user is asked.
std::optional<QString> activity(Installer::Phase phase) {
    switch (phase) {
    case Installer::Phase::checking:
        return WindowTexts::checking();
    case Installer::Phase::pairing:
        return QStringLiteral(u"Jumelage avec Vesk");
    case Installer::Phase::starting:
        return QStringLiteral(u"Démarrage de l’agent");
    case Installer::Phase::form:
    case Installer::Phase::finished:
        break;
    }
    return std::nullopt;
}

} // namespace

InstallerView::InstallerView(Installer &installer, const QIcon &icon, QWidget *parent)
    : FittedWindow(icon, WindowTexts::title(), WindowTexts::bannerSubtitle(), parent)
    , m_installer(installer)
    , m_observedPhase(installer.phase()) {
    setWindowTitle(WindowTexts::title());
    AccessibleLineEdit::install();
    m_progress = new ProgressSection(contentArea());
    addSection(m_progress);

    // Return activates the screen's one button, from the code field too.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, &InstallerView::activateDefaultButton);
    }
    connect(&m_installer, &Installer::willChange, this, &InstallerView::scheduleRefresh);
    refresh();
}

bool InstallerView::codeFocused() const {
    return m_form != nullptr && m_form->codeField()->hasFocus();
}

PairingForm *InstallerView::pairingForm() {
    if (m_form != nullptr)
        return m_form;
    m_form = new PairingForm(contentArea());
    m_form->hide();
    addSection(m_form);
    // What the window itself changes in the model it shows at once, within the pass of the
    // event loop that handled the key or the click, as a button wired to its field would.
    connect(m_form, &PairingForm::codeEdited, this, [this](const QString &code) {
        m_installer.setCode(code);
        refreshNow();
    });
    // Runs on this thread until the installer's first wait; the installer ignores a second
    // press that arrives before the window has redrawn.
    connect(m_form, &PairingForm::installRequested, this, [this] {
        (void)m_installer.install();
        refreshNow();
    });
    return m_form;
}

void InstallerView::showEvent(QShowEvent *event) {
    FittedWindow::showEvent(event);
    // Does something only while the installer is still checking.
    (void)m_installer.check();
    // The status query leaves the main thread idle for the few milliseconds the agent takes to
    // start and answer: the form is built then, and its fonts and styles loaded, rather than
    // after the answer, while the user waits.
    if (m_installer.phase() == Installer::Phase::checking)
        QMetaObject::invokeMethod(this, [this] { pairingForm()->prepare(); }, Qt::QueuedConnection);
}

void InstallerView::closeEvent(QCloseEvent *event) {
    m_installer.stop();
    if (agentAtWork(m_installer.phase())) {
        // The agent's run has no time limit: a second request is the way out of one that hangs.
        if (m_closeRequested) {
            m_progress->setNote(QStringLiteral(u"Arrêt de l’agent…"));
            m_installer.abandon();
        } else {
            m_progress->setNote(QStringLiteral(u"La fenêtre se fermera à la fin de cette étape. "
                                               u"Fermez-la de nouveau pour l’interrompre."));
        }
        m_closeRequested = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void InstallerView::scheduleRefresh() {
    // The model notifies before it writes: redraw once its writes are done.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QMetaObject::invokeMethod(this, &InstallerView::refresh, Qt::QueuedConnection);
}

void InstallerView::refreshNow() {
    if (m_refreshScheduled)
        refresh();
}

void InstallerView::refresh() {
    m_refreshScheduled = false;
    const Installer::Phase phase = m_installer.phase();
    const std::optional<QString> activity = ::activity(phase);
    const bool form = !activity && phase == Installer::Phase::form;
    const bool finished = !activity && phase == Installer::Phase::finished;

    m_progress->setVisible(activity.has_value());
    m_progress->setActivity(activity.value_or(QString()));
    if (form)
        pairingForm()->showState(m_installer.paired(), m_installer.code(),
                                 m_installer.errorMessage(), m_installer.canInstall());
    if (m_form != nullptr)
        m_form->setVisible(form);
    if (finished && m_completion == nullptr) {
        m_completion = new CompletionScreen(contentArea());
        addSection(m_completion);
        connect(m_completion, &CompletionScreen::finishRequested, this,
                &InstallerView::finishRequested);
    }
    if (m_completion != nullptr)
        m_completion->setVisible(finished);

    // Entering the form unpaired puts the keyboard focus into the code field. Every other
    // screen gives it to what the screen is about, so that the focus never stays on a control
    // that has gone, and a screen reader announces each screen as it comes.
    if (phase != m_observedPhase) {
        m_observedPhase = phase;
        if (form)
            m_form->announce(m_installer.paired(), m_installer.errorMessage());
        if (form && !m_installer.paired()) {
            m_form->codeField()->setFocus(Qt::OtherFocusReason);
            // After a refused code, typing the next one replaces it.
            m_form->codeField()->selectAll();
        } else if (form)
            m_form->installButton()->setFocus(Qt::OtherFocusReason);
        else if (finished)
            m_completion->finishButton()->setFocus(Qt::OtherFocusReason);
        else if (phase != Installer::Phase::checking)
            m_progress->setFocus(Qt::OtherFocusReason);
    }

    if (m_closeRequested && !agentAtWork(phase))
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void InstallerView::activateDefaultButton() {
    // The key acts on the model as it stands when the key arrives. The redraw that follows a
    // change the agent's end makes is queued, and a Return typed meanwhile reaches the window
    // before it: the screen is brought up to date first.
    refreshNow();
    QPushButton *install = m_form != nullptr ? m_form->installButton() : nullptr;
    QPushButton *finish = m_completion != nullptr ? m_completion->finishButton() : nullptr;
    for (QPushButton *button : {install, finish}) {
        if (button != nullptr && button->isVisible() && button->isEnabled()) {
            button->click();
            return;
        }
    }
}
