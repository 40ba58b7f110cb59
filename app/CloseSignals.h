#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so that a program asked
// to end from outside closes its window as a person would, instead of dying with an agent run
// left behind. The handler only writes the signal's number into a pipe; the event loop reads it.
//
// Once caught, these signals never end the process, from the program's first moment to its
// last: those that come before a CloseSignals exists wait in the pipe for it, and those that
// come after it has gone, while the program ends, are left unread. One instance at a time.
class CloseSignals : public QObject {
    Q_OBJECT

public:
    // Catches the signals from now on, before anything else of the program is set up; the
    // first instance calls it too. Nothing happens the second time.
    static void catchFromNowOn();

    explicit CloseSignals(QObject *parent = nullptr);
    ~CloseSignals() override;
    CloseSignals(const CloseSignals &) = delete;
    CloseSignals &operator=(const CloseSignals &) = delete;

    // Takes requests that have come and have not been read, as many as one read gives; whether
    // there was one. For a program whose event loop no longer runs, which calls it again.
    [[nodiscard]] static bool takePending();

signals:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
};
