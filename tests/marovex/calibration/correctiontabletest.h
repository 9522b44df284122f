#pragma once

#include "configlink.h"
#include "configmanager.h"
#include "httpservice.h"
#include "jsonrpcservice.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "menumanager.h"
#include "rpcdispatcher.h"
#include "rpcfaults.h"
#include "simthread.h"
#include "testserverbox.h"
#include "qmlserverwatch.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include <functional>
#include <memory>

// The frame of the tests of the QML correction table pages: Marovex's page
// stack and QML engine against the simulated server box over HTTP, pages
// opened by name as the menus open them, and the box's recorded calls.
class CorrectionTableTest : public QObject
{
protected:
    bool startBox(const QHostAddress &address, const QString &name)
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
        QCoreApplication::setApplicationName(name);
        TestServerBox::useTestPorts();
        initMarovexShellResources();
        registerMarovexQmlTypes();
        if (!m_sim.start(address, TestServerBox::options()))
            return false;
        if (!connectConfigLink(m_link, address))
            return false;
        m_engine = std::make_unique<QQmlEngine>();
        m_stack = std::make_unique<QStackedWidget>();
        m_stack->resize(1280, 1000);
        m_stack->addWidget(new QWidget); // the dashboard
        m_stack->show();
        MenuManager::instance()->setEngine(m_engine.get());
        MenuManager::instance()->setPageStack(m_stack.get());
        return true;
    }

    // The box's default configuration, no faults, no calls, answers at once.
    void resetBox()
    {
        m_sim.run([](ServerBoxSim &sim) {
            sim.rpc()->loadConfig(JsonRpcService::defaultConfig());
            sim.rpc()->dispatcher()->clearFaults();
            sim.rpc()->dispatcher()->clearCalls();
            sim.rpc()->setHoldHttpAnswers(false);
        });
    }

    void closePages()
    {
        holdHttp(false);
        MenuManager::instance()->closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_view = nullptr;
    }

    void stopBox()
    {
        MenuManager::instance()->reset();
        m_stack.reset();
        m_engine.reset();
        m_link.reset();
    }

    QQuickWidget *openPage(const QString &page)
    {
        MenuManager::instance()->closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MenuManager::instance()->pushPage(page);
        auto *area = qobject_cast<QScrollArea *>(m_stack->currentWidget());
        m_view = area ? qobject_cast<QQuickWidget *>(area->widget()) : nullptr;
        if (!m_view || !m_view->rootObject()) {
            qWarning() << "page not loaded:" << (m_view ? m_view->errors() : QList<QQmlError>());
            return nullptr;
        }
        return m_view;
    }

    QVector<RpcDispatcher::Call> calls(const QString &method)
    {
        QVector<RpcDispatcher::Call> result;
        const auto all = m_sim.get<QVector<RpcDispatcher::Call>>(
            [](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->calls(); });
        for (const RpcDispatcher::Call &call : all) {
            if (call.method == method)
                result << call;
        }
        return result;
    }

    void clearCalls()
    {
        m_sim.run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
    }

    void holdHttp(bool hold)
    {
        RpcFaults::holdHttp(m_sim, hold);
    }

    // The next `count` calls of the method (-1: all until cleared) are
    // answered with an error object.
    void failNext(const QString &method, int count) { RpcFaults::set(m_sim, method, RpcFaults::errorObject(count)); }

    // The next call of the method is answered delayMs late.
    void delayNext(const QString &method, int delayMs) { RpcFaults::set(m_sim, method, RpcFaults::delay(delayMs)); }

    // Waits until WebAPI has no request in flight and also() holds.
    bool apiIdle(const std::function<bool()> &also)
    {
        WebApiWatch api;
        return api.start(m_engine.get()) && QTest::qWaitFor([&] { return api.pending() == 0 && also(); }, 5000);
    }

    SimThread m_sim;
    std::unique_ptr<ConfigManager> m_link;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QStackedWidget> m_stack;
    QQuickWidget *m_view = nullptr;
};
