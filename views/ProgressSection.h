#pragma once

#include <QWidget>

class BusyIndicator;
class QLabel;

// The progress line of the working phases: a busy indicator above the phase's activity text,
// centred in a box at least 185 high. Taking the focus gives it to the indicator, which bears
// the activity text as its accessible name.
class ProgressSection : public QWidget {
    Q_OBJECT

public:
    explicit ProgressSection(QWidget *parent = nullptr);

    void setActivity(const QString &activity);

private:
    BusyIndicator *m_indicator;
    QLabel *m_label;
};
