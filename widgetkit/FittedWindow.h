#pragma once

#include <QIcon>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace WidgetKit {

class Banner;

// The window as it looks whatever it shows: the banner above a column of sections, as large as
// its content, within the screen's room for windows; the column narrows on a screen too narrow
// for it and scrolls under the banner on one too low. It knows nothing of the installer: the
// sections are given to it.
class FittedWindow : public QWidget {
    Q_OBJECT

public:
    // The banner shows `icon`, `title` and `subtitle`.
    FittedWindow(const QIcon &icon, const QString &title, const QString &subtitle,
                 QWidget *parent = nullptr);

    // The parent of the sections, which addSection puts in the column.
    [[nodiscard]] QWidget *contentArea() const;
    // Puts `section` at the end of the column.
    void addSection(QWidget *section);

    // Whether the keyboard has moved the focus since the last click in the window: focus rings
    // show only then.
    [[nodiscard]] bool showsFocusRings() const { return m_keyboardMovedFocus; }

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sizes the window to its content: a fixed size, or under Wayland a minimum.
    void fitToContent();
    // Moves the window up where it would end below the screen: where the program places its
    // window, as under X11.
    void keepOnScreen();

    // Whether the window only keeps a minimum size, as under Wayland.
    bool m_sizeIsTheCompositors = false;
    bool m_fitScheduled = false;
    bool m_keyboardMovedFocus = false;
    // Under Wayland, the height the window had when the compositor placed it; none before.
    int m_placedHeight = 0;

    Banner *m_banner;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
};

} // namespace WidgetKit
