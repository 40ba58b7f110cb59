#pragma once

#include <QWidget>

class Installer;
class QLabel;
class QLineEdit;
class QPushButton;
class SymbolLabel;

// The form of phase `form`: the confirmation of a pairing that can be kept, or the code field
// with where to find the code; the last failure's message; the install button. Its code field
// writes every edit to the installer, and its button starts the installer's install flow.
class PairingForm : public QWidget {
    Q_OBJECT

public:
    explicit PairingForm(Installer &installer, QWidget *parent = nullptr);

    // Shows what the installer holds now.
    void refresh();
    // Called each time the form comes on screen: sets what a screen reader says of it, the
    // form's texts the first time each of its two forms is shown, and the failure's message.
    void announce();

    [[nodiscard]] QLineEdit *codeField() const { return m_codeField; }
    [[nodiscard]] QPushButton *installButton() const { return m_installButton; }

    // Polishes and measures the hidden rows, so that their fonts and styles are loaded before
    // the form is first shown.
    void prepare();

private:
    void startInstall();

    Installer &m_installer;
    QLabel *m_pairedTitle;
    QLabel *m_pairedHint;
    QLabel *m_pairingTitle;
    QLabel *m_pairingHint;
    QWidget *m_headingStack;
    QLineEdit *m_codeField;
    QWidget *m_codeStack;
    SymbolLabel *m_errorRow;
    QPushButton *m_installButton;
    QWidget *m_installRow;
    bool m_pairingAnnounced = false;
    bool m_pairedAnnounced = false;
};
