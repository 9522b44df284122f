#pragma once

#include "configlink.h"
#include "configmanager.h"
#include "jsonrpcservice.h"
#include "rpcdispatcher.h"
#include "rpcfaults.h"
#include "serverinterface.h"
#include "simthread.h"
#include "testserverbox.h"
#include "valuecatalogueservice.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The simulated server box on its own address with the program's JSON-RPC
// access to it over the configuration link, as the widgets use it in Marovex
// (or over HTTP, on the test port).
class SimLink
{
public:
    // False (with a test failure message) when the box or the link is not up.
    bool start(const QHostAddress &address)
    {
        TestServerBox::useTestPorts();
        if (!m_sim.start(address, TestServerBox::options()))
            return false;
        if (!connectConfigLink(m_link, address, 5000))
            return false;
        ServerInterface::setServerAddress(address);
        useConfigLink(true);
        return true;
    }

    // Replaces the program's JSON-RPC access (only one works at a time).
    void useConfigLink(bool configLink)
    {
        m_interface.reset();
        m_interface = std::make_unique<ServerInterface>(configLink ? 1 : 0);
    }

    // Fills the value and raw value registries from the box, as a connection does.
    bool loadDefinitions()
    {
        return m_interface->loadDataDefinition() && m_interface->loadRawDataDefinition();
    }

    // Back to the built-in configuration and catalogue, without faults or
    // recorded calls.
    void reset()
    {
        m_sim.run([](ServerBoxSim &sim) {
            sim.rpc()->loadConfig(JsonRpcService::defaultConfig());
            const QByteArray catalogue = ValueCatalogueService::defaultCatalogue();
            sim.valueCatalogue()->setCatalogue(
                nlohmann::json::parse(catalogue.cbegin(), catalogue.cend(), nullptr, false));
            sim.rpc()->dispatcher()->clearFaults();
            sim.rpc()->dispatcher()->clearCalls();
        });
    }

    void setFault(const QString &method, const RpcDispatcher::Fault &fault) { RpcFaults::set(m_sim, method, fault); }

    // The next `count` calls of the method (-1: all until cleared) are
    // answered with an error object.
    void failNext(const QString &method, int count) { setFault(method, RpcFaults::errorObject(count)); }

    QVector<RpcDispatcher::Call> calls()
    {
        return m_sim.get<QVector<RpcDispatcher::Call>>(
            [](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->calls(); });
    }

    // The calls of one method, in order.
    QVector<RpcDispatcher::Call> calls(const QString &method)
    {
        QVector<RpcDispatcher::Call> result;
        for (const RpcDispatcher::Call &call : calls()) {
            if (call.method == method)
                result << call;
        }
        return result;
    }

    SimThread &sim() { return m_sim; }

private:
    SimThread m_sim;
    std::unique_ptr<ConfigManager> m_link;
    std::unique_ptr<ServerInterface> m_interface;
};
