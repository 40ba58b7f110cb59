#pragma once

#include "LaunchFeedback.h"

#include <QObject>

#include <memory>

class QWidget;

// One window per desktop session. A start that finds the program running in the same session
// asks it to bring its window forward, handing on what its launcher gave it for that, and ends
// without starting anything. Where the system brings a running application forward itself
// (macOS), or without a session to ask in, every start runs on its own.
class SingleInstance {
public:
    // Claims the session for this start, or hands it over to the start that holds it, with
    // what the launcher gave this start to bring a window forward. Needs a QCoreApplication.
    explicit SingleInstance(const LaunchFeedback &launch);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Whether the program already runs in this session and has been asked to bring its window
    // forward: this start then ends.
    [[nodiscard]] bool handedOver() const { return m_handedOver; }
    // From now on, each later start brings `window` forward.
    void serve(QWidget &window);

private:
    std::unique_ptr<QObject> m_service;
    bool m_handedOver = false;
};
