#pragma once

#include "boatspeedsettings.h"

#include <QWidget>

#include <array>

class AVGValues;
class QLabel;
class QPushButton;
class rawDataClient;

// The boatspeed factor run against GPS speed over ground: the raw boat
// speed of each sensor and the SOG, each averaged over 15 seconds (150
// samples every 100 ms), give the factor SOG / raw speed of each sensor,
// which "Accept" writes as the sensors' corrections.
class SOGRun : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Slots = 150;
    // A sensor that sends nothing for this long starts its window over.
    static constexpr qint64 SilenceMs = 5000;

    SOGRun(rawDataClient *client, int portSensor, int starboardSensor, QWidget *parent);
    SOGRun(rawDataClient *client, int sensor, QWidget *parent);

    QPushButton *acceptButton() const { return m_accept; }
    // 0 port speed, 1 starboard speed, 2 SOG, 3 port factor, 4 starboard factor.
    QLabel *valueLabel(int index) const { return m_labels[index]; }
    double portFactor() const { return m_port.factor; }
    double starboardFactor() const { return m_starboard.factor; }

public slots:
    void newValueReceivedPort(double val);
    void newValueReceivedSBoard(double val);
    void writeFactors();
    void updateFilter();

private:
    struct Half : BoatspeedSettings::RunSensor
    {
        std::array<double, Slots> ring {};
        int position = 0;
        int count = 0;
        double mean = 0.0;
        double factor = 0.0;
        double last = 0.0;
        bool heard = false;
        qint64 lastMs = 0;
    };

    void build(rawDataClient *client, bool twoSensors);
    void receive(Half &half, double val);
    void sample(Half &half, double sog, bool sogFull);
    bool inRange(const Half &half, const QString &side);

    Half m_port;
    Half m_starboard;
    AVGValues *m_averages = nullptr;
    std::array<QLabel *, 5> m_labels {};
    QPushButton *m_accept = nullptr;
};
