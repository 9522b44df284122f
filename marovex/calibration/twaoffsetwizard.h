#pragma once

#include "valuerequest.h"
#include "windwizardmath.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class smallDataClient;

// The page "twawizard": a run on one tack and on the other at one point of
// sail (upwind, reacher or downwind) whose true wind directions, taken before
// the wind angle correction, should agree; half their difference is proposed
// as the point of the true wind angle correction table at the present wind
// speed class and the kind's nominal angle.
class TWAOffsetWizard : public QWidget
{
    Q_OBJECT
public:
    enum Kind { Upwind, Reacher, Downwind };

    explicit TWAOffsetWizard(QWidget *parent);

    int runState(Kind kind) const { return m_kinds[kind].state; }
    bool hasResult() const { return m_hasResult; }
    double suggestedOffset() const { return m_offset; }
    int nominalTwa() const { return m_nominalTwa; }
    int twsClass() const { return m_twsClass; }
    smallDataClient *valueClient() const { return m_client; }

public slots:
    void StartStopUpwindClicked();
    void StartStopReacherClicked();
    void StartStopDownwindClicked();
    void skipRun();
    void writeFactors();
    void readData(Response res);

private:
    struct KindState
    {
        int state = 0;
        double firstTwd = 0.0;
        double secondTwd = 0.0;
        QPushButton *button = nullptr;
    };
    // What was received at the end of a tack.
    struct Capture
    {
        double twa = 0.0;
        bool hasTwd = false;
        bool hasTwa = false;
    };

    void pressed(Kind kind);
    void finishRun(Kind kind);
    bool anyState(int state) const;
    QString twdText() const;

    KindState m_kinds[3];
    double m_twd = 0.0;
    double m_tws = 0.0;
    double m_latestTwa = 0.0;
    bool m_haveTwd = false;
    bool m_haveTws = false;
    bool m_haveTwa = false;
    Capture m_first;
    Capture m_second;
    WindWizardMath::TwsQuality m_quality[2];
    double m_offset = 0.0;
    int m_nominalTwa = 0;
    int m_twsClass = 0;
    bool m_hasResult = false;

    smallDataClient *m_client;
    QLabel *m_twdTexts[2];
    QProgressBar *m_bars[2];
    QLabel *m_result;
    QPushButton *m_accept;
};
