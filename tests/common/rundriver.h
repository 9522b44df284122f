#pragma once

#include "busmarkers.h"
#include "busservice.h"
#include "manualcalibrationclock.h"
#include "rawdataclient.h"
#include "rawdatareader.h"
#include "runplayer.h"
#include "simthread.h"
#include "smalldataclient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

// Sails a page through a run of the simulator's run player in lockstep with
// the calibration clock: each step plays the run's next sample, waits until
// the page's raw-data client has received every raw value it published (a
// marker sent after them on the bus has arrived), then moves the clock on by
// the run's step and, for every poll timer that fired, waits for the reply.
// A poll timer is a timer with the same parent as a live-value client.
class RunDriver
{
public:
    // A sensor id no page follows: the markers travel as its raw id 31.
    static constexpr int MarkerSensor = 250;

    RunDriver(SimThread &sim, ManualCalibrationClock &clock)
        : m_sim(sim)
        , m_clock(clock)
    {
        m_clock.setAfterFire([this](CalibrationTimer *timer) { waitForPolls(timer); });
    }
    ~RunDriver()
    {
        m_clock.setAfterFire({});
        delete m_markerReader.data(); // it hangs on the page, which may outlive the driver
    }

    RunDriver(const RunDriver &) = delete;
    RunDriver &operator=(const RunDriver &) = delete;

    // Follows the page's live-value clients and raw-data client. False when
    // the raw client's bus never came up.
    bool attach(QWidget *page)
    {
        m_clients.clear();
        m_markers.reset();
        m_received.clear();
        const auto clients = page->findChildren<smallDataClient *>();
        for (smallDataClient *client : clients) {
            auto replies = std::make_shared<int>(0);
            m_clients.append({client, 0, replies});
            QObject::connect(client, &smallDataClient::dataReceived, client,
                             [replies](const ResponseValues &) { ++*replies; });
        }
        auto *raw = page->findChild<rawDataClient *>();
        if (!raw)
            return true;
        delete m_markerReader.data();
        auto *reader = new rawDataReader(raw);
        m_markerReader = reader;
        reader->setSource(MarkerSensor, 31);
        QObject::connect(reader, qOverload<double>(&rawDataReader::newValue), reader,
                         [this](double value) { m_received.append(int(value)); });
        m_sendMarker = [this](int marker) {
            m_sim.run([marker](ServerBoxSim &sim) {
                sim.bus()->publishRaw(QJsonObject {{QStringLiteral("source"), MarkerSensor},
                                                   {QStringLiteral("id"), 31},
                                                   {QStringLiteral("tref"), 0.0},
                                                   {QStringLiteral("value"), marker}});
            });
        };
        // Markers of the warm-up count from 1, those of the steps from 100000.
        m_markers = std::make_unique<BusMarkers>(m_sendMarker,
                                                 [this](int marker) { return m_received.indexOf(marker); });
        return m_markers->waitUntilLive();
    }

    // Loads the run into the simulator's player (false and a warning when it
    // is not a valid run).
    bool load(const QString &fileName)
    {
        return loadWith([&](RunPlayer *player, QString *error) { return player->loadFile(fileName, error); });
    }

    // The same with the run's text.
    bool loadRun(const QByteArray &json)
    {
        return loadWith([&](RunPlayer *player, QString *error) { return player->load(json, error); });
    }

    // The time of the next sample, in seconds.
    double time() const { return m_next * m_stepMs / 1000.0; }

    // Whether a poll waits for its reply (off while the box's live values
    // are silenced on purpose).
    void setRepliesExpected(bool expected) { m_repliesExpected = expected; }

    // Plays one sample and the step's time on the clock; false when a raw
    // value or a reply did not arrive.
    bool step()
    {
        const double t = time();
        m_sim.run([t](ServerBoxSim &sim) { sim.runPlayer()->stepTo(t); });
        ++m_next;
        if (m_markers) {
            const int marker = ++m_lastMarker;
            m_sendMarker(marker);
            if (!waitUntil([&] { return m_received.contains(marker); })) {
                qWarning("RunDriver: marker %d never arrived", marker);
                return false;
            }
        }
        m_failed = false;
        m_clock.advance(m_stepMs);
        return !m_failed;
    }

    // Plays every sample before the time (seconds from the run's start).
    bool runTo(double seconds)
    {
        while (time() < seconds - 1e-9) {
            if (!step())
                return false;
        }
        return true;
    }

    // Runs the event loop until the condition holds (without the pauses of
    // QTest::qWaitFor: a run waits thousands of times).
    static bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000)
    {
        QTimer guard;
        guard.setSingleShot(true);
        guard.start(timeoutMs);
        while (!done() && guard.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return done();
    }

private:
    bool loadWith(const std::function<bool(RunPlayer *, QString *)> &load)
    {
        QString error;
        const bool ok = m_sim.get<bool>([&](ServerBoxSim &sim) { return load(sim.runPlayer(), &error); });
        if (!ok)
            qWarning().noquote() << error;
        m_stepMs = m_sim.get<int>([](ServerBoxSim &sim) { return sim.runPlayer()->stepMs(); });
        m_next = 0;
        return ok;
    }

    struct Client
    {
        QPointer<smallDataClient> client;
        int expected;
        std::shared_ptr<int> replies;
    };

    void waitForPolls(CalibrationTimer *timer)
    {
        if (!m_repliesExpected)
            return;
        for (Client &c : m_clients) {
            if (!c.client || c.client->parent() != timer->parent() || c.client->valueRequests().isEmpty())
                continue;
            ++c.expected;
            if (!waitUntil([&c] { return !c.client || *c.replies >= c.expected; })) {
                qWarning("RunDriver: a poll got no reply");
                m_failed = true;
            }
        }
    }

    SimThread &m_sim;
    ManualCalibrationClock &m_clock;
    QVector<Client> m_clients;
    std::unique_ptr<BusMarkers> m_markers;
    QPointer<rawDataReader> m_markerReader;
    std::function<void(int)> m_sendMarker;
    int m_lastMarker = 100000;
    QVector<int> m_received;
    int m_stepMs = 1000;
    int m_next = 0;
    bool m_failed = false;
    bool m_repliesExpected = true;
};
