#pragma once

#include <QJsonObject>
#include <QString>
#include <QThread>
#include <QVector>

// Subscriber side of the server box's message bus. Runs a thread of its own
// that connects a nanomsg SUB socket to the server, receives messages of the
// form "<channel>|<json>" and emits every JSON object (every element of a JSON
// array) as message(). Receivers on the GUI thread get them queued, in order.
class NanoReader : public QThread
{
    Q_OBJECT
public:
    explicit NanoReader(QObject *parent = nullptr);
    ~NanoReader() override;

    // Byte-prefix subscription; before or after the thread starts, repeatable.
    void subscribe(const char *channel);
    // Starts the thread towards tcp://host:port; does nothing while it runs.
    void startReading(const QString &host, quint16 port);
    // Requests interruption and waits for the thread to end. The receive
    // time-out of 1000 ms bounds the wait.
    void stopReading();

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }

    // The JSON objects of one bus message, "<channel>|<json>"; none (and a
    // log line) for a message without header, bad JSON or an empty document.
    static QVector<QJsonObject> decodeMessage(const char *data, int size);

    static constexpr int ReceiveTimeoutMs = 1000;
    static constexpr int StopWaitMs = 2000;

signals:
    void message(QJsonObject msg);

protected:
    void run() override;

private:
    void handleMessage(const char *data, int size);

    QString m_host;
    quint16 m_port = 0;
    int m_socket = -1;
};
