#pragma once

#include "boatspeedsettings.h"

#include <QWidget>

#include <array>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class rawDataClient;

// The boatspeed factor run over a measured distance: three runs between two
// marks (there, back, there again), each sensor's raw boat speed integrated
// into a log; the factor is the distance over the mean log, the two runs of
// one direction averaged first so that a current cancels out.
class DistanceRun : public QWidget
{
    Q_OBJECT
public:
    // A raw value later than this after the one before ends the run with the
    // log error: the gap is not bridged. So does a sensor silent this long
    // when the run ends.
    static constexpr qint64 GapMs = 5000;

    DistanceRun(rawDataClient *client, int portSensor, int starboardSensor, QWidget *parent);
    DistanceRun(rawDataClient *client, int sensor, QWidget *parent);

    int state() const { return m_state; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *acceptButton() const { return m_accept; }
    QDoubleSpinBox *distanceBox() const { return m_distance; }
    // Run 0 to 2 of the port (side 0) or starboard (side 1) log.
    QLabel *runLabel(int side, int run) const { return m_runLabels[side * 3 + run]; }
    QLabel *factorLabel(int side) const { return side == 0 ? m_portFactorLabel : m_starboardFactorLabel; }
    double portFactor() const { return m_port.factor; }
    double starboardFactor() const { return m_starboard.factor; }

public slots:
    void StartStopClicked();
    void newValueReceivedPort(double val);
    void newValueReceivedSBoard(double val);
    void skipRun();
    void writeFactors();

private:
    struct Log : BoatspeedSettings::RunSensor
    {
        qint64 sampleMs = 0;
        double distance = 0.0;
        std::array<double, 3> runs {};
        double factor = 0.0;
    };

    void build(rawDataClient *client, bool twoSensors);
    void integrate(Log &log, int side, double val);
    void startRun();
    // Stores the logs as run n (0 to 2); false when the log test failed.
    bool endRun(int run);
    bool factorInRange(double factor, const QString &side);

    Log m_port;
    Log m_starboard;
    int m_state = 0;
    double m_runDistance = 0.0;
    QPushButton *m_start = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_accept = nullptr;
    QDoubleSpinBox *m_distance = nullptr;
    std::array<QLabel *, 6> m_runLabels {};
    QLabel *m_portFactorLabel = nullptr;
    QLabel *m_starboardFactorLabel = nullptr;
};
