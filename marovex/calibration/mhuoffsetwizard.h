#pragma once

#include "valuerequest.h"
#include "windwizardmath.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class rawDataClient;
class rawDataReader;
class smallDataClient;

// The guided run that finds the mast-head unit's alignment offset: the raw
// apparent wind angle is averaged over one upwind tack and over the other,
// and -(tack 1 + tack 2) / 2 is proposed and stored as the sensor's angle
// offset (raw id 31). The wind page opens it for its angle sensor.
class MHUOffsetWizard : public QWidget
{
    Q_OBJECT
public:
    MHUOffsetWizard(int sensorId, QWidget *parent);

    int sensorId() const { return m_sensorId; }
    int runState() const { return m_runState; }
    double offset() const { return m_offset; }
    bool hasOffset() const { return m_hasOffset; }
    rawDataClient *rawClient() const { return m_rawClient; }
    smallDataClient *valueClient() const { return m_valueClient; }

public slots:
    void StartStopClicked();
    void newValueReceived(double val);
    void skipRun();
    void writeOffset();
    void readData(Response res);

private:
    struct Tack
    {
        double awa = 0.0;
        int awaSamples = 0;
        double tws = 0.0;
        WindWizardMath::TwsQuality quality;
        QLabel *awaLabel = nullptr;
        QLabel *twsLabel = nullptr;
        QProgressBar *bar = nullptr;
    };

    Tack *runningTack();
    void computeOffset();
    void clearAverages();

    int m_sensorId;
    int m_runState = 0;
    double m_offset = 0.0;
    bool m_hasOffset = false;
    Tack m_tacks[2];

    rawDataClient *m_rawClient;
    rawDataReader *m_reader;
    smallDataClient *m_valueClient;
    QPushButton *m_startStop;
    QPushButton *m_cancel;
    QPushButton *m_accept;
    QLabel *m_result;
};
