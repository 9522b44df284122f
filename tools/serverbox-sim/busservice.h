#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QVariant>
#include <QVector>

#include <deque>

class BoatState;
class QSocketNotifier;
class QTimer;

// The server box's message bus: publishes "RAW" messages on TCP 6152 and takes
// whatever a publisher that connects to TCP 6154 sends ("SIM", "DIG"),
// recording the bytes as they arrived.
//
// The raw values come from the scenario's "rawValues" list ({"source", "id",
// "value"}, a number or a text) and can be set by hand. They are published on
// command or, at a scripted rate, all of them as one array per tick.
class BusService : public QObject
{
    Q_OBJECT
public:
    struct RawValue
    {
        int source = 0;
        int id = 0;
        QVariant value; // double or QString
    };

    explicit BusService(BoatState *boat, QObject *parent = nullptr);
    ~BusService() override;

    bool start(const QHostAddress &address, quint16 publishPort = 6152, quint16 subscribePort = 6154);
    void stop();
    bool isRunning() const { return m_publisher >= 0; }
    QString errorString() const { return m_error; }

    // Publishing. publish() sends the bytes exactly as given (for malformed
    // messages); the others put "RAW|" in front of compact JSON.
    bool publish(const QByteArray &bytes);
    bool publishRaw(const QJsonObject &object);
    bool publishRaw(const QJsonArray &array);
    // One object per value with "source", "id", "tref" and "value".
    bool publishRawValue(int source, int id);
    bool publishAllRawValues();

    // The scripted rate: every intervalMs all raw values as one array; 0 stops.
    void setPublishInterval(int intervalMs);
    int publishInterval() const;
    // Sensors (sources) that something else drives, a run: the scripted rate
    // leaves their values out, so that they are sent only when that says so
    // and its silences stay silent.
    void setDrivenSources(const QVector<int> &sources) { m_drivenSources = sources; }
    QVector<int> drivenSources() const { return m_drivenSources; }

    // A numbered stream for counting what arrives: count "RAW" messages of
    // one object each, the n-th (from 1) with the value n and "tref"
    // firstTref + (n - 1) * trefStep seconds, moved by jumpBy from message
    // jumpAt on (0: no jump). perSecond paces them (0: all at once), in
    // bursts of burst messages.
    struct NumberedStream
    {
        int count = 0;
        int perSecond = 0;
        int burst = 1;
        int source = 1;
        int id = 2;
        double firstTref = 1.0;
        double trefStep = 0.001;
        int jumpAt = 0;
        double jumpBy = 0.0;
    };
    // Starts a stream (one at a time: a running one is replaced).
    bool startNumberedStream(const NumberedStream &stream);
    void stopNumberedStream();
    int numberedSent() const { return m_numberedSent; }

    void setRawValue(int source, int id, const QVariant &value);
    QVector<RawValue> rawValues() const { return m_rawValues; }
    static QJsonObject rawObject(const RawValue &raw, double tref);

    // The messages received on the subscriber port since the last clear,
    // channel header included: a bounded record (boundedrecord.h), the latest
    // messages, each cut to the record's entry size.
    QVector<QByteArray> received() const;
    int receivedCount() const { return m_receivedCount; }
    void clearReceived();

signals:
    void messageReceived(const QByteArray &bytes);
    // The last message of a numbered stream went out.
    void numberedStreamFinished(int sent);

private:
    void loadRawValues();
    void readPending();
    void publishTick();
    double tref() const;
    void sendNumbered();

    BoatState *m_boat;
    QVector<RawValue> m_rawValues;
    QVector<int> m_drivenSources;
    int m_publisher = -1;
    int m_subscriber = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_publishTimer;
    QTimer *m_numberedTimer;
    NumberedStream m_numbered;
    int m_numberedSent = 0;
    QElapsedTimer m_numberedClock;
    qint64 m_startMs = 0;
    QString m_error;
    std::deque<QByteArray> m_received;
    int m_receivedCount = 0;
};
