#pragma once

#include "../calibration/simlink.h"

#include "boatstate.h"
#include "manualcalibrationclock.h"
#include "racingservice.h"
#include "serverboxsim.h"
#include "smalldataclient.h"
#include "testaddresses.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <memory>

// The simulated server box on one of the racing suites' addresses, with
// Marovex's JSON-RPC access over the configuration link and its live values,
// and what the racing suites ask of it: the calls the page sent, the start
// line group, the boat's values and the top-level windows the page opened.
class RacingFixture
{
public:
    bool start(const char *address)
    {
        const QHostAddress host = TestAddress::host(address);
        if (!m_link.start(host) || !m_link.loadDefinitions())
            return false;
        smallDataClient::setServerAddress(host);
        return true;
    }

    SimLink &link() { return m_link; }
    SimThread &sim() { return m_link.sim(); }

    // Back to the built-in configuration and boat, no faults, no calls, the
    // start timer stopped and the windows of the last test gone.
    void reset()
    {
        closeWindows();
        m_link.reset();
        sim().run([](ServerBoxSim &box) {
            box.boat()->loadScenario(BoatState::defaultScenario());
            box.racing()->killStartTimer();
            box.racing()->setTime(0);
        });
    }

    // The calls of a method once every notification sent before has arrived
    // (the link keeps the order).
    QVector<RpcDispatcher::Call> settledCalls(const QString &method)
    {
        ServerInterface::callServer("getValueGroups", {});
        return m_link.calls(method);
    }
    // Their parameters, in order.
    QVector<nlohmann::json> settledParams(const QString &method)
    {
        QVector<nlohmann::json> params;
        for (const RpcDispatcher::Call &call : settledCalls(method))
            params << call.params;
        return params;
    }

    nlohmann::json startLineGroup()
    {
        return sim().get<nlohmann::json>([](ServerBoxSim &box) {
            const nlohmann::json &config = box.rpc()->config();
            const auto settings = config.find("settings");
            if (settings == config.end() || !settings->is_object() || !settings->contains("8"))
                return nlohmann::json::object();
            return settings->at("8");
        });
    }
    void setStartLineGroup(const nlohmann::json &group)
    {
        sim().run([group](ServerBoxSim &box) { box.rpc()->config()["settings"]["8"] = group; });
    }

    void setBoatValue(int id, const QVariant &value, int status = 1)
    {
        sim().run([id, value, status](ServerBoxSim &box) { box.boat()->setValue(id, value, status); });
    }

    // The visible top-level windows of a class, newest last.
    template<typename Window> static QList<Window *> windows()
    {
        QList<Window *> found;
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets) {
            if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
                found << window;
        }
        return found;
    }
    template<typename Window> static Window *window()
    {
        const QList<Window *> found = windows<Window>();
        return found.size() == 1 ? found.first() : nullptr;
    }

    // Deletes what was closed with delete-on-close.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Closes every window a test left open.
    static void closeWindows()
    {
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets) {
            if (widget->isVisible() && widget->testAttribute(Qt::WA_DeleteOnClose))
                widget->close();
        }
        settle();
    }

    // Moves the clock on by one poll and waits for the client's reply.
    static bool poll(ManualCalibrationClock &clock, smallDataClient *client, int ms = 200)
    {
        QSignalSpy replies(client, &smallDataClient::dataReceived);
        clock.advance(ms);
        return replies.count() > 0 || replies.wait(5000);
    }

private:
    SimLink m_link;
};

// What the racing page gives its header and its timer, for one of them on
// its own: a shown page of 1024 x 768 with its value client, under a manual
// clock. The element is made between start() and show().
struct ElementPage
{
    void start()
    {
        clock = std::make_unique<ManualCalibrationClock>();
        page = std::make_unique<QWidget>();
        page->resize(1024, 768);
        client = new smallDataClient(page.get());
    }
    void show() { page->show(); }
    void stop()
    {
        RacingFixture::closeWindows();
        page.reset();
        clock.reset();
    }

    std::unique_ptr<ManualCalibrationClock> clock;
    std::unique_ptr<QWidget> page;
    smallDataClient *client = nullptr;
};
