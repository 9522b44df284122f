#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <random>

class BoatState;
class BusService;
class QTimer;

// Plays a boat under sail from a run file: at every step of the run it sets
// the boat's computed values (heading, speeds, wind, position, heel) and
// publishes the raw readings of the wind sensor and the boatspeed sensors
// once each on the message bus, as a sailing boat's server box would. Those
// sensors are the run's alone: the bus's timed publishing leaves them out.
//
// A run file is a JSON object:
//   "stepMs"   the time between two samples (1 to 60000); a run lasts at
//              most a week
//   "awaRange" 360 for a wind sensor sending its raw angle as 0..360
//              (default: -180..180)
//   "sensors"  {"wind": sensor id, "boatspeed": [sensor ids]}
//   "start"    {"lat", "lon"} in degrees (optional)
//   "legs"     the legs in order. A leg takes what it does not say from the
//              leg before it (but never "duration", "distance", "status",
//              "rawGap" or "samples"):
//     "duration" seconds, or "distance" nautical miles over ground
//     "twd", "tws"     true wind direction (degrees, from) and speed (kn)
//     "heading" or "twa"  the course steered, or the true wind angle held
//                      (the heading then follows from the leg's "twd")
//     "stw", "heel"    speed through water (kn) and heel (degrees)
//     "current"        {"set": degrees, "drift": kn}
//     "optimumTwa"     the polar's best angle (value 151; none without)
//     "noise"          {"seed", "twd", "tws", "stw"}: standard deviations
//     "errors"         {"mhu": added to the raw apparent wind angle,
//                       "twa": added to the uncorrected TWD on starboard,
//                              subtracted on port,
//                       "tws": added to the true wind speed upwind,
//                       "bs": {sensor id: factor on its raw boat speed}}
//     "status"         {value id: status}, e.g. 0 for a dropout
//     "rawGap"         true: the sensors send nothing during the leg
//     "samples"        rows played one per step (the leg lasts as many
//                      steps): {"set": {value id: number in base units,
//                      "NaN" or a text}, "status": {value id: status}}
class RunPlayer : public QObject
{
    Q_OBJECT
public:
    RunPlayer(BoatState *boat, BusService *bus, QObject *parent = nullptr);

    // Replaces the run and goes back to its start; false (the run kept and
    // the reason in error) when the document is not a valid run.
    bool load(const QByteArray &json, QString *error = nullptr);
    bool loadFile(const QString &fileName, QString *error = nullptr);
    bool isLoaded() const { return !m_legs.isEmpty(); }

    // Plays every sample up to the time (seconds from the run's start).
    void stepTo(double seconds);
    // The time of the last sample played (-1 before the first).
    double time() const;
    double duration() const { return m_duration; }
    int stepMs() const { return m_stepMs; }
    int windSensor() const { return m_windSensor; }
    QVector<int> boatspeedSensors() const { return m_boatspeedSensors; }

    // Plays in real time, speed times faster; looping starts over at the end.
    void play(double speed = 1.0);
    void pause();
    bool isPlaying() const;
    void setLoop(bool loop) { m_loop = loop; }
    // Back to the start of the run (nothing played).
    void rewind();

signals:
    void stepped(double seconds);
    void finished();

private:
    struct Current
    {
        double set = 0.0;
        double drift = 0.0;
    };
    struct Noise
    {
        unsigned seed = 0;
        double twd = 0.0;
        double tws = 0.0;
        double stw = 0.0;
    };
    struct Errors
    {
        double mhu = 0.0;
        double twa = 0.0;
        double tws = 0.0;
        QHash<int, double> bsFactors;
    };
    // What a leg never takes from the leg before it.
    struct Own
    {
        double duration = 0.0;
        QHash<int, int> status;
        bool rawGap = false;
        QVector<QHash<int, QVariant>> sampleValues;
        QVector<QHash<int, int>> sampleStatus;
    };
    struct Leg : Own
    {
        double start = 0.0;
        double twd = 0.0;
        double tws = 0.0;
        bool holdsTwa = false;
        double heading = 0.0;
        double twa = 0.0;
        double stw = 0.0;
        double heel = 0.0;
        Current current;
        bool hasOptimum = false;
        double optimumTwa = 0.0;
        Noise noise;
        Errors errors;
    };

    void playStep(int index);
    int legAt(double seconds) const;
    double sampleTime(int index) const { return double(index) * m_stepMs / 1000.0; }
    int sampleCount() const;

    BoatState *m_boat;
    BusService *m_bus;
    QTimer *m_timer;
    int m_stepMs = 1000;
    bool m_awa360 = false;
    int m_windSensor = 0;
    QVector<int> m_boatspeedSensors;
    double m_startLat = 0.0;
    double m_startLon = 0.0;
    QVector<Leg> m_legs;
    double m_duration = 0.0;
    bool m_loop = false;

    // Where the run is.
    int m_next = 0; // the next sample to play
    int m_noiseLeg = -1;
    std::mt19937 m_random;
    double m_lat = 0.0;
    double m_lon = 0.0;
    double m_velocityNorth = 0.0; // kn, over ground, of the last sample
    double m_velocityEast = 0.0;
};
