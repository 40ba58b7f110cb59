#pragma once

#include <QWidget>

#include <QMap>

class QLabel;

namespace WidgetKit {
class BusyIndicator;
} // namespace WidgetKit

// The progress line of the working phases: a busy indicator above the phase's activity text,
// centred in a box at least 185 high. Taking the focus gives it to the indicator, which bears
// the activity text as its accessible name. Each activity has an indicator of its own: a
// screen reader does not say a new name of the control it is on, but it does say the control
// the focus moves to.
class ProgressSection : public QWidget {
    Q_OBJECT

public:
    explicit ProgressSection(QWidget *parent = nullptr);

    void setActivity(const QString &activity);
    // A line under the activity, such as what a close request does; none when empty.
    void setNote(const QString &note);

private:
    QMap<QString, WidgetKit::BusyIndicator *> m_indicators;
    WidgetKit::BusyIndicator *m_indicator = nullptr;
    QLabel *m_label;
    QLabel *m_note;
};
