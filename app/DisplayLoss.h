#pragma once

#include <QMetaObject>

#include <functional>

// Qt's platform plugins end the program from inside when the display connection ends (the X
// server or the Wayland compositor exits, or a compositor drops the connection): the xcb plugin
// warns and calls exit(), the Wayland one warns and calls _exit(), and neither returns to the
// event loop, nor runs what follows it. While an instance exists, its reaction runs once before
// the program ends that way, on the thread that ends it (the Wayland plugin's own, for one): on
// the plugin's warning, or at exit() at the latest. The program ends as soon as the reaction
// returns. One instance at a time.
//
// A Wayland plugin that reconnects (QT_WAYLAND_RECONNECT set, a Qt that knows it) warns just the
// same, then takes the screens away and connects again: to a compositor restarted on the same
// socket, and the window lives on, or, when none answers there, it ends the program with
// _exit(). Under such a plugin the reaction runs, before that _exit(), only when the
// compositor's socket takes no connection: when the screens go, or on the warning, where Qt
// had no screen ready to take away.
class DisplayLoss {
public:
    explicit DisplayLoss(std::function<void()> reaction);
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss &) = delete;
    DisplayLoss &operator=(const DisplayLoss &) = delete;

private:
    std::function<void()> m_reaction;
    QMetaObject::Connection m_screensWatch;
};
