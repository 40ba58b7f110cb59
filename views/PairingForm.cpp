#include "PairingForm.h"

#include "SymbolLabel.h"
#include "Theme.h"
#include "Widgets.h"
#include "WindowWording.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

using namespace WidgetKit;

using Widgets::label;

PairingForm::PairingForm(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pairingForm"));
    // Built in the order of the rows, which is also the order Tab follows.
    m_pairedTitle = label(QString::fromUtf16(windowWording.paired),
                          Theme::font(Theme::TextStyle::title3, QFont::DemiBold), Qt::black,
                          "pairedTitle", this);
    m_pairedHint =
        label(QStringLiteral(u"Cliquez sur Installer l’agent pour démarrer le service "
                             u"avec le jumelage actuel."),
              Theme::font(Theme::TextStyle::body), Theme::secondaryText, "pairedHint", this);

    m_pairingTitle = label(QString::fromUtf16(windowWording.pairThis),
                           Theme::font(Theme::TextStyle::title3, QFont::DemiBold), Qt::black,
                           "pairingTitle", this);
    m_pairingHint = label(QStringLiteral(u"Dans Vesk, ouvrez Ressources, puis Appareils. "
                                         u"Choisissez Connecter un agent d’impression."),
                          Theme::font(14), Theme::secondaryText, "pairingHint", this);
    m_headingStack = Widgets::stack("headingStack", this, {m_pairingTitle, m_pairingHint});

    m_codeField = new QLineEdit(this);
    m_codeField->setObjectName(QStringLiteral("codeField"));
    m_codeField->setPlaceholderText(QStringLiteral(u"8 caractères"));
    m_codeField->setAccessibleName(QStringLiteral("Code de jumelage"));
    // Typed or pasted text is never cut: the rules judge all of it.
    m_codeField->setMaxLength(std::numeric_limits<int>::max());
    m_codeField->setFont(Theme::monospacedFont(17, QFont::Medium));
    m_codeField->setMinimumHeight(Theme::scaled(32));
    m_codeField->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; color: black; border: 1px solid %1;"
                       " border-radius: 6px; padding: 1px 7px; }"
                       "QLineEdit:focus { border: 2px solid %2; padding: 0px 6px; }")
            .arg(Theme::fieldBorder.name(), Theme::focusRing.name()));
    connect(m_codeField, &QLineEdit::textEdited, this, &PairingForm::codeEdited);
    m_codeStack = Widgets::stack(
        "codeStack", this,
        {label(QStringLiteral("Code de jumelage"),
               Theme::font(Theme::TextStyle::headline, QFont::Bold), Qt::black, "codeLabel", this),
         m_codeField});

    m_errorRow =
        new SymbolLabel(Symbol::Kind::exclamationCircle, Theme::red, Theme::font(13), this);
    m_errorRow->setObjectName(QStringLiteral("errorRow"));
    QLabel *message = m_errorRow->label();
    message->setObjectName(QStringLiteral("errorMessage"));
    // The message can be selected and copied, with the mouse or from the keyboard, and Tab
    // reaches it, so that a screen reader reads it again; the room for the focus ring is kept
    // whether it shows or not, so the text never moves.
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message->setFocusPolicy(Qt::StrongFocus);
    message->setStyleSheet(QStringLiteral("QLabel { border: 2px solid transparent;"
                                          " border-radius: 3px; }"
                                          "QLabel:focus { border-color: %1; }")
                               .arg(Theme::focusRing.name()));

    m_installButton =
        Widgets::prominentButton(QStringLiteral(u"Installer l’agent"), "installButton", this);
    connect(m_installButton, &QPushButton::clicked, this, &PairingForm::installRequested);

    QVBoxLayout *column = Widgets::sectionColumn(this);
    for (QWidget *row :
         {static_cast<QWidget *>(m_pairedTitle), static_cast<QWidget *>(m_pairedHint),
          m_headingStack, m_codeStack, static_cast<QWidget *>(m_errorRow),
          Widgets::buttonRow(m_installButton, "installRow", this)})
        column->addWidget(row);
}

void PairingForm::showState(bool paired, const QString &code, const std::optional<QString> &error,
                            bool canInstall) {
    m_pairedTitle->setVisible(paired);
    m_pairedHint->setVisible(paired);
    m_headingStack->setVisible(!paired);
    m_codeStack->setVisible(!paired);
    if (m_codeField->text() != code)
        m_codeField->setText(code);
    m_errorRow->setText(error.value_or(QString()));
    m_errorRow->setVisible(error.has_value());
    m_installButton->setEnabled(canInstall);
}

void PairingForm::announce(bool paired, const std::optional<QString> &error) {
    // A screen reader speaks the control that takes the focus, with its description, and
    // nothing of the labels around it; it reads that description again each time the focus
    // comes back. So the control the form focuses carries the form's texts once, and the
    // failure's message whenever there is one.
    bool &announced = paired ? m_pairedAnnounced : m_pairingAnnounced;
    QStringList said;
    if (!announced)
        said = paired ? QStringList{m_pairedTitle->text(), m_pairedHint->text()}
                      : QStringList{m_pairingTitle->text(), m_pairingHint->text()};
    announced = true;
    if (error)
        said.append(*error);
    const QString description = Widgets::spoken(said);
    m_codeField->setAccessibleDescription(paired ? QString() : description);
    m_installButton->setAccessibleDescription(paired ? description : QString());
}

void PairingForm::prepare() {
    ensurePolished();
    for (QWidget *child : findChildren<QWidget *>()) {
        child->ensurePolished();
        (void)child->sizeHint();
    }
}
