#include "InstallerView.h"

#include "Banner.h"
#include "BusyIndicator.h"
#include "SymbolLabel.h"
#include "Theme.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <limits>
#include <memory>

namespace {

constexpr int contentWidth = 530;

// The window is always drawn light, whatever the desktop's theme.
QPalette lightPalette() {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = fusion ? fusion->standardPalette() : QPalette(Qt::white);
    palette.setColor(QPalette::Window, Theme::white);
    palette.setColor(QPalette::Base, Theme::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 64));
    return palette;
}

QLabel *label(const QString &text, const QFont &font, const QColor &color, const char *name,
              QWidget *parent) {
    auto *result = new QLabel(text, parent);
    result->setObjectName(QLatin1String(name));
    result->setFont(font);
    result->setTextFormat(Qt::PlainText);
    result->setWordWrap(true);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, color);
    result->setPalette(palette);
    return result;
}

QWidget *stack(const char *name, QWidget *parent, std::initializer_list<QWidget *> items) {
    auto *result = new QWidget(parent);
    result->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(result);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    for (QWidget *item : items)
        layout->addWidget(item);
    return result;
}

// A bordered prominent button in the large size, coloured by `green`.
QPushButton *prominentButton(const QString &title, const char *name, QWidget *parent) {
    auto *button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(Theme::font(Theme::TextStyle::body, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    const QColor green = Theme::green;
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 7px; padding: 7px 16px; min-height: 18px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:focus { border: 2px solid %4; padding: 5px 14px; }"
                       "QPushButton:disabled { background: rgba(%5, %6, %7, 0.32);"
                       " color: rgba(255, 255, 255, 0.75); }")
            .arg(green.name(), green.lighter(115).name(), Theme::forest.name(), Theme::lime.name())
            .arg(green.red())
            .arg(green.green())
            .arg(green.blue()));
    return button;
}

// The button at the trailing edge of the column.
QWidget *buttonRow(QPushButton *button, const char *name, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(button);
    button->setParent(row);
    return row;
}

} // namespace

InstallerView::InstallerView(Installer &installer, const QIcon &icon, QWidget *parent)
    : QWidget(parent)
    , m_installer(installer)
    , m_icon(icon)
    , m_observedPhase(installer.phase()) {
    setPalette(lightPalette());
    setAutoFillBackground(true);

    auto *banner = new Banner(icon, this);
    banner->setFixedWidth(contentWidth);

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("contentArea"));
    content->setFixedWidth(contentWidth);
    content->setMinimumHeight(296);
    content->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(18);
    buildProgress(column);
    buildForm(column);
    column->addStretch(1);
    m_column = column;

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->setSizeConstraint(QLayout::SetFixedSize);
    root->addWidget(banner);
    root->addWidget(content);

    // Return activates the screen's one button, from the code field too.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, &InstallerView::activateDefaultButton);
    }
    connect(&m_installer, &Installer::willChange, this, &InstallerView::scheduleRefresh);
    refresh();
}

void InstallerView::buildProgress(QVBoxLayout *column) {
    m_progressRow = new QWidget(this);
    m_progressRow->setObjectName(QStringLiteral("progressRow"));
    m_progressRow->setMinimumHeight(185);
    m_busyIndicator = new BusyIndicator(m_progressRow);
    m_progressLabel =
        label({}, Theme::font(Theme::TextStyle::body), Qt::black, "progressLabel", m_progressRow);
    m_progressLabel->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(m_progressRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(m_busyIndicator, 0, Qt::AlignHCenter);
    layout->addWidget(m_progressLabel);
    layout->addStretch(1);
    column->addWidget(m_progressRow);
}

void InstallerView::buildForm(QVBoxLayout *column) {
    const QFont title3 = Theme::font(Theme::TextStyle::title3, QFont::DemiBold);
    const QFont body = Theme::font(Theme::TextStyle::body);

    m_pairedTitle =
        label(QStringLiteral(u"Ce Mac est jumelé à Vesk."), title3, Qt::black, "pairedTitle", this);
    m_pairedHint = label(QStringLiteral(u"Cliquez sur Installer l’agent pour démarrer le service "
                                        u"avec le jumelage actuel."),
                         body, Theme::secondaryText, "pairedHint", this);

    m_headingStack =
        stack("headingStack", this,
              {label(QStringLiteral("Jumelez ce Mac"), title3, Qt::black, "pairingTitle", this),
               label(QStringLiteral(u"Dans Vesk, ouvrez Ressources, puis Appareils. Choisissez "
                                    u"Connecter un agent d’impression."),
                     Theme::font(14), Theme::secondaryText, "pairingHint", this)});

    m_codeField = new QLineEdit(this);
    m_codeField->setObjectName(QStringLiteral("codeField"));
    m_codeField->setPlaceholderText(QStringLiteral(u"8 caractères"));
    m_codeField->setAccessibleName(QStringLiteral("Code de jumelage"));
    // Typed or pasted text is never cut: the rules judge all of it.
    m_codeField->setMaxLength(std::numeric_limits<int>::max());
    QFont monospaced = Theme::font(17, QFont::Medium);
    monospaced.setFamily(QStringLiteral("monospace"));
    monospaced.setStyleHint(QFont::Monospace);
    m_codeField->setFont(monospaced);
    m_codeField->setMinimumHeight(32);
    connect(m_codeField, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_installer.setCode(text); });
    m_codeStack = stack(
        "codeStack", this,
        {label(QStringLiteral("Code de jumelage"),
               Theme::font(Theme::TextStyle::headline, QFont::Bold), Qt::black, "codeLabel", this),
         m_codeField});

    m_errorRow =
        new SymbolLabel(Symbol::Kind::exclamationCircle, Theme::red, Theme::font(13), this);
    m_errorRow->setObjectName(QStringLiteral("errorRow"));
    m_errorRow->label()->setObjectName(QStringLiteral("errorMessage"));

    m_installButton = prominentButton(QStringLiteral(u"Installer l’agent"), "installButton", this);
    connect(m_installButton, &QPushButton::clicked, this, &InstallerView::startInstall);
    m_installRow = buttonRow(m_installButton, "installRow", this);

    for (QWidget *row :
         {static_cast<QWidget *>(m_pairedTitle), static_cast<QWidget *>(m_pairedHint),
          m_headingStack, m_codeStack, static_cast<QWidget *>(m_errorRow), m_installRow})
        column->addWidget(row);
}

void InstallerView::buildCompleted(QVBoxLayout *column) {
    m_completedTitle =
        new SymbolLabel(Symbol::Kind::checkmarkCircleFill, Theme::green,
                        Theme::font(Theme::TextStyle::title2, QFont::DemiBold), this);
    m_completedTitle->setObjectName(QStringLiteral("completedTitle"));
    m_completedTitle->setText(QStringLiteral(u"L’agent est installé"));

    m_completedSubtitle =
        label(QStringLiteral(u"Il démarre avec votre session macOS."),
              Theme::font(Theme::TextStyle::body), Theme::secondaryText, "completedSubtitle", this);

    m_nextSteps = new QWidget(this);
    m_nextSteps->setObjectName(QStringLiteral("nextSteps"));
    m_nextSteps->setAttribute(Qt::WA_StyledBackground);
    m_nextSteps->setStyleSheet(QStringLiteral("#nextSteps { background: %1; border-radius: 10px; }")
                                   .arg(Theme::surface.name()));
    auto *boxLayout = new QVBoxLayout(m_nextSteps);
    boxLayout->setContentsMargins(14, 14, 14, 14);
    boxLayout->addWidget(label(QStringLiteral(u"Dans Vesk, ouvrez Ressources, puis Appareils pour "
                                              u"ajouter votre imprimante et envoyer une page de "
                                              u"test."),
                               Theme::font(14), Qt::black, "nextStepsText", m_nextSteps));

    m_finishButton = prominentButton(QStringLiteral("Terminer"), "finishButton", this);
    connect(m_finishButton, &QPushButton::clicked, qApp, &QCoreApplication::quit);
    m_finishRow = buttonRow(m_finishButton, "finishRow", this);

    // Above the stretch that closes the column.
    for (QWidget *row : {static_cast<QWidget *>(m_completedTitle),
                         static_cast<QWidget *>(m_completedSubtitle), m_nextSteps, m_finishRow})
        column->insertWidget(column->count() - 1, row);
}

bool InstallerView::codeFocused() const {
    return m_codeField->hasFocus();
}

void InstallerView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Does something only while the installer is still checking.
    (void)m_installer.check();
    if (m_installer.phase() == Installer::Phase::checking)
        QMetaObject::invokeMethod(this, &InstallerView::prepareForm, Qt::QueuedConnection);
}

namespace {

bool agentAtWork(Installer::Phase phase) {
    return phase == Installer::Phase::pairing || phase == Installer::Phase::starting;
}

} // namespace

void InstallerView::closeEvent(QCloseEvent *event) {
    m_installer.stop();
    if (agentAtWork(m_installer.phase())) {
        m_closeRequested = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void InstallerView::prepareForm() {
    // The status query leaves the main thread idle for the few milliseconds the agent takes to
    // start and answer. Polishing the hidden form and measuring its text then loads its fonts
    // and styles, which would otherwise be loaded after the answer, while the user waits.
    for (QWidget *section :
         {static_cast<QWidget *>(m_pairedTitle), static_cast<QWidget *>(m_pairedHint),
          m_headingStack, m_codeStack, static_cast<QWidget *>(m_errorRow), m_installRow}) {
        section->ensurePolished();
        (void)section->sizeHint();
        for (QWidget *child : section->findChildren<QWidget *>())
            (void)child->sizeHint();
    }
}

void InstallerView::scheduleRefresh() {
    // The model notifies before it writes: redraw once its writes are done.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QMetaObject::invokeMethod(this, &InstallerView::refresh, Qt::QueuedConnection);
}

void InstallerView::refresh() {
    m_refreshScheduled = false;
    const Installer::Phase phase = m_installer.phase();
    const std::optional<QString> activity = Installer::activity(phase);
    const bool paired = m_installer.paired();
    const bool form = !activity && phase == Installer::Phase::form;
    const bool finished = !activity && phase == Installer::Phase::finished;

    m_progressRow->setVisible(activity.has_value());
    m_progressLabel->setText(activity.value_or(QString()));

    m_pairedTitle->setVisible(form && paired);
    m_pairedHint->setVisible(form && paired);
    m_headingStack->setVisible(form && !paired);
    m_codeStack->setVisible(form && !paired);
    if (m_codeField->text() != m_installer.code())
        m_codeField->setText(m_installer.code());
    const std::optional<QString> &error = m_installer.errorMessage();
    m_errorRow->setText(error.value_or(QString()));
    m_errorRow->setVisible(form && error.has_value());
    m_installRow->setVisible(form);
    m_installButton->setEnabled(m_installer.canInstall());

    // The completion screen is built the first time it is shown, so that building it does not
    // delay the first screen.
    if (finished && m_completedTitle == nullptr)
        buildCompleted(m_column);
    if (m_completedTitle != nullptr) {
        m_completedTitle->setVisible(finished);
        m_completedSubtitle->setVisible(finished);
        m_nextSteps->setVisible(finished);
        m_finishRow->setVisible(finished);
    }

    // Entering the form unpaired puts the keyboard focus into the code field.
    if (phase != m_observedPhase) {
        m_observedPhase = phase;
        if (phase == Installer::Phase::form && !paired)
            m_codeField->setFocus(Qt::OtherFocusReason);
    }

    if (m_closeRequested && !agentAtWork(phase))
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void InstallerView::activateDefaultButton() {
    for (QPushButton *button : {m_installButton, m_finishButton}) {
        if (button != nullptr && button->isVisible() && button->isEnabled()) {
            button->click();
            return;
        }
    }
}

void InstallerView::startInstall() {
    // Runs on this thread until the installer's first wait; the installer ignores a second
    // press that arrives before this view has redrawn.
    (void)m_installer.install();
}
