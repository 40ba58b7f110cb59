#include "FittedWindow.h"

#include "Banner.h"
#include "PlatformHabits.h"
#include "Theme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

namespace WidgetKit {

namespace {

constexpr int contentWidth = 530;
// Room for a title bar that the compositor draws itself under Wayland, of which Qt knows
// nothing: KWin's is 29 pixels high at any scale.
constexpr int compositorTitleBar = 40;
// Room for a desktop's panel, which a Wayland client is not told of either (its screen's room
// for windows is the whole screen): weston's is 32 pixels high, Plasma's 44.
constexpr int compositorPanel = 48;

// The height a widget needs at `width`, each wrapped text at its full height.
int heightAt(const QWidget *widget, int width) {
    const int wanted =
        widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    return std::max(wanted, widget->minimumHeight());
}

} // namespace

FittedWindow::FittedWindow(const QIcon &icon, const QString &title, const QString &subtitle,
                           QWidget *parent)
    : QWidget(parent)
    , m_sizeIsTheCompositors(QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    // The window keeps one size: the window manager is told not to offer to maximise it. Set
    // first: a change of flags sets the widget up afresh.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setPalette(Theme::lightPalette());
    setAutoFillBackground(true);

    m_banner = new Banner(icon, title, subtitle, contentWidth, this);

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("contentArea"));
    content->setMinimumHeight(296);
    content->setAutoFillBackground(true);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(30, 30, 30, 30);
    m_column->setSpacing(18);
    m_column->addStretch(1);

    // The content scrolls only on a screen too low for the whole window; the banner stays.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("contentScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own for Tab: the controls in it are.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scroll->setWidget(content);
    // What takes the focus is brought into view, by Tab and by the screens alike.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now != nullptr && m_scroll->widget()->isAncestorOf(now))
            m_scroll->ensureWidgetVisible(now, 0, 30);
    });

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The window is as large as its content: see fitToContent. The layout itself sets no size,
    // since the minimum it would set leaves out the height that wrapped text needs.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    root->addStretch(1);
    root->addWidget(m_banner, 0, Qt::AlignHCenter);
    root->addWidget(m_scroll, 0, Qt::AlignHCenter);
    root->addStretch(1);
    // Sees the keys and clicks of the whole window, for its focus rings, and the content's
    // layout requests: as the application's filter it sees every object's events, so the
    // content needs no filter of its own, which would hand each of them over a second time.
    qApp->installEventFilter(this);
    PlatformHabits::addCloseShortcut(this);
}

QWidget *FittedWindow::contentArea() const {
    return m_scroll->widget();
}

void FittedWindow::addSection(QWidget *section) {
    // Before the stretch that keeps the sections at the top.
    m_column->insertWidget(m_column->count() - 1, section);
}

void FittedWindow::showEvent(QShowEvent *event) {
    fitToContent();
    QWidget::showEvent(event);
}

bool FittedWindow::event(QEvent *event) {
    // The compositor places the window when its first picture comes.
    if (event->type() == QEvent::Paint && m_placedHeight == 0)
        m_placedHeight = height();
    const bool handled = QWidget::event(event);
    // The layout has just placed the rows of a screen that changed, or the window has moved,
    // perhaps to another screen, perhaps given its frame by the window manager.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Move)
        fitToContent();
    return handled;
}

bool FittedWindow::eventFilter(QObject *watched, QEvent *event) {
    // Focus rings show from the moment the keyboard moves the focus until the next click, as
    // desktops show them. The window keeps its own mark of it: Qt changes its own on focus
    // changes of its own (hiding a screen that holds the focus passes it on as if Tab had been
    // pressed, and newer Qt clears the mark there), and styles still read Qt's.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
        // With Qt 6.11 a key may reach the filter through the window's platform window only.
        const auto *widget = qobject_cast<QWidget *>(watched);
        if ((widget != nullptr && widget->window() == this) || watched == windowHandle()) {
            const int key = event->type() == QEvent::KeyPress
                                ? static_cast<QKeyEvent *>(event)->key()
                                : Qt::Key_unknown;
            const bool keyboard = key == Qt::Key_Tab || key == Qt::Key_Backtab;
            if (keyboard || event->type() == QEvent::MouseButtonPress) {
                m_keyboardMovedFocus = keyboard;
                setAttribute(Qt::WA_KeyboardFocusChange, keyboard);
                if (QWidget *focused = focusWidget())
                    focused->update();
            }
        }
    }
    // The content's rows changed: the window follows once they are placed.
    if (watched == m_scroll->widget() && event->type() == QEvent::LayoutRequest &&
        !m_fitScheduled) {
        m_fitScheduled = true;
        QMetaObject::invokeMethod(this, &FittedWindow::fitToContent, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void FittedWindow::fitToContent() {
    m_fitScheduled = false;
    QWidget *content = m_scroll->widget();

    // Never larger than the screen's room for windows, frame included: on a narrow screen the
    // column narrows and its text wraps; on a low one the content scrolls under the banner.
    QSize room(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    if (const QScreen *screen = this->screen()) {
        const QMargins frame =
            windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
        room = screen->availableGeometry().size().shrunkBy(frame);
        if (m_sizeIsTheCompositors && frame.top() == 0)
            room.rheight() -= compositorTitleBar;
        if (m_sizeIsTheCompositors && screen->availableGeometry() == screen->geometry())
            room.rheight() -= compositorPanel;
    }
    // A Wayland client neither knows nor chooses where its window is: the compositor placed it
    // where it fitted at the height it first had, at the top of the room or in its middle, as
    // compositors do. The window grows into no more than half the room it left, which keeps it
    // on screen from either place; beyond that its content scrolls.
    if (m_sizeIsTheCompositors && m_placedHeight > 0 && m_placedHeight < room.height())
        room.setHeight(m_placedHeight + (room.height() - m_placedHeight) / 2);
    // Under Wayland the size is a whole number of the output's pixels (see below): so is the
    // room, or a window that fills it would round up past the screen (at 2.5 times, 513 of 512).
    const int scale = m_sizeIsTheCompositors ? static_cast<int>(std::ceil(devicePixelRatioF())) : 1;
    room = QSize(room.width() / scale * scale, room.height() / scale * scale);
    const int width = std::min(room.width(), contentWidth);
    const bool scrolls = heightAt(m_banner, width) + heightAt(content, width) > room.height();
    // The scroll bar takes its width from the column: the window keeps its width.
    const int scrollBar = scrolls ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    const int columnWidth = width - scrollBar;
    m_banner->setWidth(width);
    const int bannerHeight = heightAt(m_banner, columnWidth + scrollBar);
    const int contentHeight = heightAt(content, columnWidth);
    const int visibleContent = scrolls ? std::max(0, room.height() - bannerHeight) : contentHeight;

    content->setFixedWidth(columnWidth);
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedSize(columnWidth + scrollBar, visibleContent);
    QSize needed(columnWidth + scrollBar, bannerHeight + visibleContent);

    if (!m_sizeIsTheCompositors) {
        setFixedSize(needed);
        keepOnScreen();
        return;
    }
    // A Wayland compositor may maximise any window (Qt draws a maximise button there, whatever
    // the window's flags), and a window whose size does not then match the compositor's is cut
    // off for breaking the protocol: there the window takes any larger size, its content
    // centred. The compositor is told each new minimum, and the window fits it unless the
    // compositor holds it at a size of its own.
    //
    // The size is a whole number of the output's pixels: besides the window's own frames, Qt
    // hands the compositor a buffer of the window's size in its own pixels when the window
    // grows, and a compositor that checks ends the program when that size does not divide by
    // the output's scale.
    const auto whole = [scale](int length) { return (length + scale - 1) / scale * scale; };
    needed = QSize(whole(needed.width()), whole(needed.height()));
    setMinimumSize(needed);
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) && size() != needed)
        resize(needed);
}

void FittedWindow::keepOnScreen() {
    // The window grows downwards from where the window manager placed it, frame and all: one
    // that would then end below the screen's room moves up as far as it must.
    const QScreen *screen = this->screen();
    if (screen == nullptr || !isVisible())
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = frameGeometry();
    // A pixel to spare for the rounding of a fractional scale.
    const int overflow = frame.bottom() + 1 - available.bottom();
    if (overflow > 0)
        move(frame.left(), std::max(available.top(), frame.top() - overflow));
}

} // namespace WidgetKit
