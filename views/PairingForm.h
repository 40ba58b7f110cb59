#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SymbolLabel;

// The form of phase `form`: the confirmation of a pairing that can be kept, or the code field
// with where to find the code; the last failure's message; the install button. It shows what it
// is given and tells what the user does; the window ties it to the installer. The rows of each
// form, and the failure's, are built the first time they are shown.
class PairingForm : public QWidget {
    Q_OBJECT

public:
    explicit PairingForm(QWidget *parent = nullptr);

    // Shows the form of a computer paired already or not, `code` in the field, the last
    // failure's message if any, and whether the button may start the installation.
    void showState(bool paired, const QString &code, const std::optional<QString> &error,
                   bool canInstall);
    // Called each time the form comes on screen: sets what a screen reader says of it, the
    // form's texts the first time each of its two forms is shown, and the failure's message.
    void announce(bool paired, const std::optional<QString> &error);

    // None until the form of a computer not yet paired has been shown or prepared.
    [[nodiscard]] QLineEdit *codeField() const { return m_codeField; }
    [[nodiscard]] QPushButton *installButton() const { return m_installButton; }

    // Builds the rows of a computer not yet paired, which a first launch shows, and loads their
    // fonts and styles, so that the form is ready before the installer knows which to show.
    void prepare();

signals:
    // Every edit of the code field, as the user made it.
    void codeEdited(const QString &code);
    void installRequested();

private:
    void buildPairedRows();
    void buildCodeRows();
    void buildErrorRow();
    // Tab goes from the field to the failure's message to the button, whichever was built first.
    void orderTabStops();

    QVBoxLayout *m_column;
    QLabel *m_pairedTitle = nullptr;
    QLabel *m_pairedHint = nullptr;
    QLabel *m_pairingTitle = nullptr;
    QLabel *m_pairingHint = nullptr;
    QWidget *m_headingStack = nullptr;
    QLineEdit *m_codeField = nullptr;
    QWidget *m_codeStack = nullptr;
    SymbolLabel *m_errorRow = nullptr;
    QPushButton *m_installButton;
    QWidget *m_installRow;
    bool m_pairingAnnounced = false;
    bool m_pairedAnnounced = false;
};
