#pragma once

#include <functional>

// Qt's platform plugins end the program from inside when the display connection ends (the X
// server or the Wayland compositor exits, or a compositor drops the connection): the xcb plugin
// warns and calls exit(), the Wayland one warns and calls _exit(), and neither returns to the
// event loop, nor runs what follows it. While an instance exists, its reaction runs once before
// the program ends that way, on the thread that ends it (the Wayland plugin's own, for one): on
// the plugin's warning, or at exit() at the latest. The program ends as soon as the reaction
// returns. One instance at a time.
class DisplayLoss {
public:
    explicit DisplayLoss(std::function<void()> reaction);
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss &) = delete;
    DisplayLoss &operator=(const DisplayLoss &) = delete;

private:
    std::function<void()> m_reaction;
};
