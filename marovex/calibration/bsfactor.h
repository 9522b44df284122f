#pragma once

#include <QWidget>

class QComboBox;
class QStackedLayout;
class DistanceRun;
class SOGRun;
class rawDataClient;

// The window of the boatspeed factor runs for one sensor or for a port and a
// starboard sensor: a run against averaged GPS speed over ground and a run
// over a measured distance, both running while the window exists.
class BSFactor : public QWidget
{
public:
    BSFactor(int portSensor, int starboardSensor, QWidget *parent);
    BSFactor(int sensor, QWidget *parent);
    ~BSFactor() override;

    QComboBox *methodChoice() const { return m_method; }
    QStackedLayout *runs() const { return m_stack; }
    QList<int> sensors() const { return m_sensors; }
    SOGRun *sogRun() const { return m_sogRun; }
    DistanceRun *distanceRun() const { return m_distanceRun; }

private:
    void build();

    QList<int> m_sensors;
    QComboBox *m_method = nullptr;
    rawDataClient *m_client = nullptr;
    QStackedLayout *m_stack = nullptr;
    SOGRun *m_sogRun = nullptr;
    DistanceRun *m_distanceRun = nullptr;
};
