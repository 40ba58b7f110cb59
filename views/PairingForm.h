#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace WidgetKit {
class SymbolLabel;
} // namespace WidgetKit

// The form of phase `form`: the confirmation of a pairing that can be kept, or the code field
// with where to find the code; the last failure's message; the install button. It shows what it
// is given and tells what the user does; the window ties it to the installer.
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

    [[nodiscard]] QLineEdit *codeField() const { return m_codeField; }
    [[nodiscard]] QPushButton *installButton() const { return m_installButton; }

    // Loads the fonts and styles of its rows, so that the form is ready before the installer
    // knows which to show.
    void prepare();

signals:
    // Every edit of the code field, as the user made it.
    void codeEdited(const QString &code);
    void installRequested();

private:
    QLabel *m_pairedTitle;
    QLabel *m_pairedHint;
    QLabel *m_pairingTitle;
    QLabel *m_pairingHint;
    QWidget *m_headingStack;
    QLineEdit *m_codeField;
    QWidget *m_codeStack;
    WidgetKit::SymbolLabel *m_errorRow;
    QPushButton *m_installButton;
    bool m_pairingAnnounced = false;
    bool m_pairedAnnounced = false;
};
