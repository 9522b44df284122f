#pragma once

#include "configlinkservice.h"
#include "configmanager.h"
#include "discoveryservice.h"
#include "ftpservice.h"
#include "globalstate.h"
#include "jsonrpcservice.h"
#include "marovex.h"
#include "marovexoptions.h"
#include "menumanager.h"
#include "networkinfo.h"
#include "quickitems.h"
#include "rpcdispatcher.h"
#include "serverports.h"
#include "shownbox.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "valuecatalogueservice.h"
#include "valueeditservice.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <memory>

// A Marovex window's two simulated server boxes: the one its discovery finds,
// and a silent other one that the window can be moved to, as when discovery
// finds another server. Each JSON-RPC call a box receives is recorded.
class TwoBoxes
{
public:
    // What changes the server that the window's code acts for.
    enum class Trigger
    {
        None, // nothing: the same use goes on
        OtherServer, // discovery finds another server: every page closes
        LockAtReconnect, // another station set the PIN; the link drops and comes back: locked pages close
        Reconnect, // the link drops and comes back: the pages stay
    };

    TwoBoxes(const char *box, const char *client, const char *otherBox)
        : m_box(TestAddress::host(box))
        , m_client(TestAddress::host(client))
        , m_otherBox(TestAddress::host(otherBox))
    {
    }

    SimThread &sim() { return m_sim; }
    SimThread &other() { return m_other; }
    QHostAddress box() const { return m_box; }
    QHostAddress otherBox() const { return m_otherBox; }

    // For initTestCase: the program's identity, both boxes running; with
    // ftp, the first box runs its FTP service on the test port.
    bool start(const QString &applicationName, bool ftp = false)
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
        QCoreApplication::setApplicationName(applicationName);
        QCoreApplication::setApplicationVersion(QStringLiteral("3.6.0"));
        SimThread::Options first = TestServerBox::options();
        first.ftp = ftp;
        first.ftpPort = TestServerBox::FtpPort;
        if (!m_sim.start(m_box, first) || !m_other.start(m_otherBox, TestServerBox::options()))
            return false;
        m_other.run([](ServerBoxSim &sim) { sim.discovery()->setSilent(true); });
        return true;
    }

    // For init: fresh settings and state; the boxes with their default
    // configuration and values (no names the user gave), no faults,
    // heartbeats to the window's address.
    void reset()
    {
        GlobalState::instance()->reset();
        MenuManager::instance()->reset();
        QSettings settings;
        settings.clear();
        settings.setValue(NetworkInfo::demoHostNameKey(), QString());
        settings.setValue(ServerPorts::httpPortKey(), TestServerBox::HttpPort);
        settings.setValue(ServerPorts::ftpPortKey(), TestServerBox::FtpPort);
        settings.setValue(QStringLiteral("Map/TileServer"), QStringLiteral("off"));
        settings.sync();
        const QHostAddress client = m_client;
        for (SimThread *sim : {&m_sim, &m_other}) {
            sim->run([client](ServerBoxSim &box) {
                box.rpc()->loadConfig(JsonRpcService::defaultConfig());
                box.valueEdit()->clearChanges();
                box.valueCatalogue()->reload();
                box.rpc()->dispatcher()->clearFaults();
                box.configLink()->setFault({});
                if (box.ftp()->isRunning())
                    box.ftp()->clearFaults();
                box.discovery()->setHeartbeatTargets({{client, HeartbeatProtocol::HeartbeatPort}});
                box.discovery()->setMulticastGroup(QHostAddress());
                box.discovery()->setInterval(100);
            });
        }
    }

    // For cleanup.
    void closeClients()
    {
        for (SimThread *sim : {&m_sim, &m_other})
            sim->run([](ServerBoxSim &box) { box.configLink()->closeClients(); });
    }

    // A lost server goes quickly, a lost link comes back within a case;
    // without deviceOffer, no device update is offered within a case.
    Marovex::Options options(bool deviceOffer = true) const
    {
        Marovex::Options options = marovexTestOptions(m_client);
        if (!deviceOffer)
            options.notifier.settleMs = 3600000;
        options.discovery.removeAfterMs = 600;
        options.networkCheckMs = 700;
        options.demoOfferMs = 60000;
        options.notifier.timeoutMs = 500;
        options.link.retryIntervalMs = 300;
        return options;
    }

    // The window on the screen, up on the first box.
    static bool comeUp(Marovex &window)
    {
        feedWiredNetwork(window);
        window.show();
        return QTest::qWaitFor([&window] { return window.currentIndex() == Marovex::ApplicationIndex; }, 10000);
    }

    // The user clicks Back in the top bar, over a page that has no page
    // below it; true once the page has gone from view.
    static bool clickBack(Marovex &window)
    {
        QQuickWidget *bar = window.topBar();
        QQuickItem *back = findQuickItem(bar, QStringLiteral("backButton"));
        // Shown: it fades in with the page.
        if (!back || !QTest::qWaitFor([back] { return back->opacity() == 1.0; }, 5000))
            return false;
        clickQuickItem(bar, back);
        const MenuManager *menus = MenuManager::instance();
        return menus->pageNames().isEmpty() && menus->pageStack()->currentIndex() == 0;
    }

    // The page shown: the widget in the page stack's current page area.
    static QWidget *pageShown()
    {
        const QStackedWidget *stack = MenuManager::instance()->pageStack();
        auto *area = stack ? qobject_cast<QScrollArea *>(stack->currentWidget()) : nullptr;
        return area ? area->widget() : nullptr;
    }

    // The notice the window shows when a user's step was refused, or null.
    // The window opens it from a zero timer: what was queued by now runs
    // first, so that a notice on its way is not taken for none.
    static QMessageBox *refusalNotice(const Marovex &window)
    {
        const auto reached = std::make_shared<bool>(false);
        QTimer::singleShot(0, [reached] { *reached = true; });
        if (!QTest::qWaitFor([reached] { return *reached; }, 5000))
            qWarning("TwoBoxes: what the window queued did not run");
        auto *notice = window.findChild<QMessageBox *>(QStringLiteral("refusalNotice"));
        return shownBox(notice) ? notice : nullptr;
    }

    // The recorded calls of those methods, with their parameters.
    QStringList calls(SimThread &sim, const QStringList &methods)
    {
        const auto recorded = sim.get<QVector<RpcDispatcher::Call>>(
            [](ServerBoxSim &box) { return box.rpc()->dispatcher()->calls(); });
        QStringList found;
        for (const RpcDispatcher::Call &call : recorded) {
            if (methods.contains(call.method))
                found << call.method + QLatin1Char(' ') + QString::fromStdString(call.params.dump());
        }
        return found;
    }

    void clearCalls()
    {
        for (SimThread *sim : {&m_sim, &m_other})
            sim->run([](ServerBoxSim &box) { box.rpc()->dispatcher()->clearCalls(); });
    }

    // Discovery finds the other box; true once the window is up on it. The
    // news comes in an event of its own, as a heartbeat does.
    bool moveToOtherBox(Marovex *shown)
    {
        const QHostAddress other = m_otherBox;
        udpHBClient *discovery = shown->discovery();
        QMetaObject::invokeMethod(
            discovery, [discovery, other] { emit discovery->serverChanged(other); }, Qt::QueuedConnection);
        return QTest::qWaitFor(
            [shown, other] {
                return ConfigManager::serverAddress() == other && shown->currentIndex() == Marovex::ApplicationIndex;
            },
            10000);
    }

    // The link drops and comes back; true once the window is up again.
    bool reconnect(Marovex *shown)
    {
        QSignalSpy lost(ConfigManager::instance(), &ConfigManager::connectionToServerLost);
        m_sim.run([](ServerBoxSim &sim) { sim.configLink()->closeClients(); });
        return lost.wait(5000)
            && QTest::qWaitFor([shown] { return shown->currentIndex() == Marovex::ApplicationIndex; }, 10000);
    }

    // Another station sets the PIN, the link drops and comes back; true once
    // the window is up again, locked.
    bool lockAtReconnect(Marovex *shown)
    {
        m_sim.run([](ServerBoxSim &box) { box.rpc()->config()["services"]["PIN"] = "4711"; });
        return reconnect(shown)
            && QTest::qWaitFor([] { return GlobalState::instance()->pin() == QLatin1String("4711"); }, 10000);
    }

    // The trigger as it comes from the network; true once the window is up
    // again, on the other box or locked.
    bool fire(Trigger trigger, Marovex *shown)
    {
        switch (trigger) {
        case Trigger::None:
            return true;
        case Trigger::OtherServer:
            return moveToOtherBox(shown);
        case Trigger::LockAtReconnect:
            return lockAtReconnect(shown);
        case Trigger::Reconnect:
            return reconnect(shown);
        }
        return false;
    }

private:
    SimThread m_sim;
    SimThread m_other;
    const QHostAddress m_box;
    const QHostAddress m_client;
    const QHostAddress m_otherBox;
};

Q_DECLARE_METATYPE(TwoBoxes::Trigger)
