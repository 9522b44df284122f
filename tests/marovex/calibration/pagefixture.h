#pragma once

#include "hangguard.h"
#include "menumanager.h"
#include "rawdataclient.h"
#include "sensorpages.h"
#include "simlink.h"
#include "smalldataclient.h"
#include "unanswereddialog.h"

#include <QScrollArea>
#include <QStackedWidget>

#include <memory>

// A page stack in Marovex's menu manager with the sensor pages registered,
// against the simulated server box: pages are opened by name as the menus
// open them, and the box's recorded calls show what they wrote. Opening and
// closing a page fail the test program with a message instead of hanging, and
// a modal dialog nobody answers fails the test.
class PageFixture
{
public:
    bool start(const QHostAddress &address)
    {
        m_dialogs = std::make_unique<UnansweredDialogGuard>();
        if (!m_link.start(address) || !m_link.loadDefinitions())
            return false;
        smallDataClient::setServerAddress(address);
        m_stack = std::make_unique<QStackedWidget>();
        m_stack->addWidget(new QWidget); // the dashboard
        MenuManager::instance()->setPageStack(m_stack.get());
        registerSensorPages();
        return true;
    }

    void stop()
    {
        closePage();
        MenuManager::instance()->reset();
        m_stack.reset();
    }

    // The page of that name, opened afresh.
    template<typename Page> Page *open(const QString &name)
    {
        closePage();
        const HangGuard guard("opening the page " + name.toStdString());
        MenuManager::instance()->pushPage(name);
        auto *area = qobject_cast<QScrollArea *>(m_stack->currentWidget());
        return area ? qobject_cast<Page *>(area->widget()) : nullptr;
    }

    void closePage()
    {
        const HangGuard guard("closing the page");
        MenuManager::instance()->closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The recorded calls of a method once every notification sent before has
    // arrived (the link keeps the order).
    QVector<RpcDispatcher::Call> settledCalls(const QString &method)
    {
        ServerInterface::callServer("getValueGroups", {});
        return m_link.calls(method);
    }

    // Every write, delete or reset since the last reset.
    QStringList settledWrites()
    {
        settledCalls(QString());
        QStringList writes;
        for (const RpcDispatcher::Call &call : m_link.calls()) {
            if (call.method.startsWith(QLatin1String("write"))
                || call.method.startsWith(QLatin1String("delete"))
                || call.method.startsWith(QLatin1String("reset")))
                writes << call.method;
        }
        return writes;
    }

    nlohmann::json config(const char *member)
    {
        return m_link.sim().get<nlohmann::json>(
            [member](ServerBoxSim &sim) { return sim.rpc()->config().value(member, nlohmann::json()); });
    }

    SimLink &link() { return m_link; }

private:
    std::unique_ptr<UnansweredDialogGuard> m_dialogs;
    SimLink m_link;
    std::unique_ptr<QStackedWidget> m_stack;
};
