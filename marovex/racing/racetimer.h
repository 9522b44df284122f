#pragma once

#include "value.h"
#include "valuerequest.h"

#include <QtGlobal>

class QPushButton;
class QWidget;

// The start countdown cell of the racing page: a Value element for data id
// 176 with the four buttons that drive the server's start timer floating
// over its top edge (children of the page, not of the scene): Start opens the
// start time dialog, Kill stops the timer after a confirmation, Sync rounds
// the remaining time to whole minutes and Rollover adds five minutes.
//
// The remaining time comes with a request of its own (176, unit 0, flag 0).
// Sync and Rollover act only on a countdown received within the last 3 s,
// timed by CalibrationClock, so that a frozen countdown is never sent back.
class RaceTimer : public Value
{
    Q_OBJECT
public:
    RaceTimer(smallDataClient *client, QWidget *parent);

    void setGeometry(int x, int y, int w, int h) override;

    QPushButton *startButton() const { return m_startButton; }
    QPushButton *killButton() const { return m_killButton; }
    QPushButton *syncButton() const { return m_syncButton; }
    QPushButton *rolloverButton() const { return m_rolloverButton; }
    // As last received; RacingMath::NoCountdown without a value.
    int remainingSeconds() const { return m_remainingSeconds; }
    ValueRequest timerRequest() const { return m_timerRequest; }
    int buttonWidth() const { return m_buttonWidth; }

public slots:
    void readData2(const Response &res);
    void sendStart();
    void killStartDialog();
    void killStart();
    void syncStart();
    void rolloverStart();

private:
    // The remaining seconds while they are current, else NoCountdown.
    int currentRemainingSeconds() const;
    QPushButton *addButton(const QString &text, const char *name, const QString &styleSheet, QWidget *parent);

    QPushButton *m_startButton = nullptr;
    QPushButton *m_killButton = nullptr;
    QPushButton *m_syncButton = nullptr;
    QPushButton *m_rolloverButton = nullptr;
    int m_remainingSeconds;
    ValueRequest m_timerRequest;
    int m_buttonWidth = 76;
    qint64 m_valuedAtMs = -1; // clock time of the last reply with a value
    bool m_reportedBadValue = false;
};
