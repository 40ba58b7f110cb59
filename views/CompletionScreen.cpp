#include "CompletionScreen.h"

#include "SymbolLabel.h"
#include "Theme.h"
#include "Widgets.h"
#include "WindowWording.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace WidgetKit;

CompletionScreen::CompletionScreen(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("completionScreen"));

    auto *title = new SymbolLabel(Symbol::Kind::checkmarkCircleFill, Theme::green,
                                  Theme::font(Theme::TextStyle::title2, QFont::DemiBold), this);
    title->setObjectName(QStringLiteral("completedTitle"));
    title->setText(QStringLiteral(u"L’agent est installé"));
    title->label()->setObjectName(QStringLiteral("completedTitleText"));

    QLabel *subtitle = Widgets::label(QString::fromUtf16(windowWording.startsWithSession),
                                      Theme::font(Theme::TextStyle::body), Theme::secondaryText,
                                      "completedSubtitle", this);

    auto *nextSteps = new QWidget(this);
    nextSteps->setObjectName(QStringLiteral("nextSteps"));
    nextSteps->setAttribute(Qt::WA_StyledBackground);
    nextSteps->setStyleSheet(QStringLiteral("#nextSteps { background: %1; border-radius: 10px; }")
                                 .arg(Theme::surface.name()));
    auto *boxLayout = new QVBoxLayout(nextSteps);
    boxLayout->setContentsMargins(14, 14, 14, 14);
    boxLayout->addWidget(Widgets::label(QStringLiteral(u"Dans Vesk, ouvrez Ressources, puis "
                                                       u"Appareils pour ajouter votre imprimante "
                                                       u"et envoyer une page de test."),
                                        Theme::font(14), Qt::black, "nextStepsText", nextSteps));

    m_finishButton = Widgets::prominentButton(QStringLiteral("Terminer"), "finishButton", this);
    // The screen takes the focus on its button: a screen reader then says the whole screen.
    m_finishButton->setAccessibleDescription(Widgets::spoken(
        {title->label()->text(), subtitle->text(), nextSteps->findChild<QLabel *>()->text()}));
    connect(m_finishButton, &QPushButton::clicked, this, &CompletionScreen::finishRequested);

    QVBoxLayout *column = Widgets::sectionColumn(this);
    for (QWidget *row : {static_cast<QWidget *>(title), static_cast<QWidget *>(subtitle), nextSteps,
                         Widgets::buttonRow(m_finishButton, "finishRow", this)})
        column->addWidget(row);
}
