#pragma once

#include "busservice.h"
#include "childwidget.h"
#include "discoveryservice.h"
#include "echovar.h"
#include "heartbeatprotocol.h"
#include "iosetupservice.h"
#include "jsonrpcservice.h"
#include "logdatabase.h"
#include "modalscript.h"
#include "rpcdispatcher.h"
#include "simthread.h"
#include "sqlfiles.h"
#include "testserverbox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QMutex>
#include <QPushButton>
#include <QSlider>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

// What the Echovar suites share: the program's names, the simulated box on a
// suite's address that sends its heartbeats to the window's, the window's
// options on that loopback address, raw log files made to measure, and the
// "SIM" messages the box received, counted as they arrive.
namespace EchovarFixture {

// Before anything reads a setting; each suite has a home folder of its own
// (its test-mode settings and its dated log files).
inline void setUpApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("veltora.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Echovar"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.5"));
    TestServerBox::useTestPorts();
}

// The UTC date the windows take for the log of the day: a run across
// midnight does not move it.
inline QDate logDay()
{
    return QDate(2026, 6, 2);
}

inline Echovar::Options options(const char *clientAddress)
{
    Echovar::Options options;
    options.utcDate = logDay;
    options.discovery.bindAddress = QHostAddress(QString::fromLatin1(clientAddress));
    options.discovery.multicastGroup = QHostAddress();
    options.discovery.tickMs = 100;
    options.discovery.pollAfterMs = 300;
    return options;
}

// Starts the box on boxAddress, its heartbeats going to each client address.
inline bool startBox(SimThread &sim, const char *boxAddress, const QVector<const char *> &clients, bool ftp = false)
{
    SimThread::Options options = TestServerBox::options();
    if (ftp) {
        options.ftp = true;
        options.ftpPort = TestServerBox::FtpPort;
    }
    if (!sim.start(QHostAddress(QString::fromLatin1(boxAddress)), options))
        return false;
    QVector<DiscoveryService::Target> targets;
    for (const char *client : clients)
        targets.append({QHostAddress(QString::fromLatin1(client)), HeartbeatProtocol::HeartbeatPort});
    sim.run([targets](ServerBoxSim &box) { box.discovery()->setHeartbeatTargets(targets); });
    return true;
}

// The window found the box: Record is offered.
inline bool waitForServer(const Echovar &window)
{
    return QTest::qWaitFor([&] { return child<QPushButton>(&window, "recordButton")->isEnabled(); }, 10000);
}

// Makes path a raw log holding the records, committed.
inline bool writeLog(const QString &path, const QList<LogRecord> &records)
{
    if (!LogDatabase::createLogSchema(path))
        return false;
    LogDatabase log(path);
    if (!log.beginBatch())
        return false;
    for (const LogRecord &record : records) {
        if (!log.insertRecord(record))
            return false;
    }
    return log.commitBatch();
}

// count records of sensor 1, raw id 2, values 1 to count, stepMs apart from firstTime seconds on.
inline QList<LogRecord> numberedRecords(int count, double firstTime = 100.0, int stepMs = 10)
{
    QList<LogRecord> records;
    for (int n = 1; n <= count; ++n)
        records.append({1, 2, QVariant(double(n)), firstTime + (n - 1) * stepMs / 1000.0});
    return records;
}

using SqlFiles::execute;
using SqlFiles::queryValue;

// The values count 1, 2, 3 ... with none missing or repeated.
template<typename Number>
bool countsUp(const QVector<Number> &values)
{
    for (int i = 0; i < values.size(); ++i) {
        if (values.at(i) != Number(i + 1))
            return false;
    }
    return true;
}

inline int rowsIn(const QString &path)
{
    return queryValue(path, QStringLiteral("SELECT COUNT(1) FROM LogData;")).toInt();
}

// Every name the window tries for the log of the day at start (the first 99)
// taken by a folder in the home folder: with no remembered log that opens,
// the window starts with no log. The folders go with the object.
class DayLogNamesTaken
{
public:
    DayLogNamesTaken()
    {
        for (int n = 1; n <= 99; ++n) {
            const QString name = Echovar::datedLogName(QDir::homePath(), logDay(), n);
            if (QDir().mkdir(name))
                m_made << name;
        }
    }
    ~DayLogNamesTaken()
    {
        for (const QString &folder : qAsConst(m_made))
            QDir(folder).removeRecursively();
    }
    DayLogNamesTaken(const DayLogNamesTaken &) = delete;
    DayLogNamesTaken &operator=(const DayLogNamesTaken &) = delete;

    bool complete() const { return m_made.size() == 99; }

private:
    QStringList m_made;
};

// The "SIM" messages the box received since it was made, with the time each
// arrived (counted on the box's thread, so none is missed).
class SimMessages
{
public:
    explicit SimMessages(SimThread &sim)
        : m_sim(sim)
    {
        m_clock.start();
        sim.run([this](ServerBoxSim &box) {
            m_connection = QObject::connect(box.bus(), &BusService::messageReceived, box.bus(),
                             [this](const QByteArray &bytes) {
                                 QMutexLocker lock(&m_mutex);
                                 m_messages.append(bytes);
                                 m_times.append(m_clock.nsecsElapsed());
                             },
                             Qt::DirectConnection);
        });
    }
    ~SimMessages()
    {
        m_sim.run([this](ServerBoxSim &) { QObject::disconnect(m_connection); });
    }
    SimMessages(const SimMessages &) = delete;
    SimMessages &operator=(const SimMessages &) = delete;

    QVector<QByteArray> messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages.size();
    }
    // Arrival times in nanoseconds from the making of this object.
    QVector<qint64> times() const
    {
        QMutexLocker lock(&m_mutex);
        return m_times;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_messages.clear();
        m_times.clear();
    }
    // The "value" of each message, in order.
    QVector<double> values() const
    {
        QVector<double> result;
        for (const QByteArray &message : messages()) {
            const int bar = message.indexOf('|');
            result.append(QJsonDocument::fromJson(message.mid(bar + 1)).object().value("value").toDouble());
        }
        return result;
    }

private:
    SimThread &m_sim;
    QMetaObject::Connection m_connection;
    mutable QMutex m_mutex;
    QVector<QByteArray> m_messages;
    QVector<qint64> m_times;
    QElapsedTimer m_clock;
};

// The calls the box took, by method name, in order.
inline QStringList calledMethods(SimThread &sim)
{
    QStringList methods;
    const auto calls = sim.get<QVector<RpcDispatcher::Call>>(
        [](ServerBoxSim &box) { return box.rpc()->dispatcher()->calls(); });
    for (const RpcDispatcher::Call &call : calls)
        methods << call.method;
    return methods;
}

inline void clearCalls(SimThread &sim)
{
    sim.run([](ServerBoxSim &box) { box.rpc()->dispatcher()->clearCalls(); });
}

inline nlohmann::json playbackState(SimThread &sim)
{
    return sim.get<nlohmann::json>([](ServerBoxSim &box) { return IoSetupService::playbackState(box.rpc()->config()); });
}

} // namespace EchovarFixture
