#pragma once

#include "boatstate.h"
#include "jsonrpcservice.h"
#include "rpcdispatcher.h"
#include "serverinterface.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testserverbox.h"

#include <QTest>

#include <memory>
#include <string>

// The simulated server box of the chart tests, on the test's own address:
// live values, history values as the test sets them, and the history
// requests it has seen. The process's server interface and live-value
// channel are pointed at it.
class HistoryServer
{
public:
    bool start(const QHostAddress &address)
    {
        TestServerBox::useTestPorts();
        if (!m_sim.start(address, TestServerBox::options()))
            return false;
        m_interface = std::make_unique<ServerInterface>(0);
        ServerInterface::setServerAddress(address);
        smallDataClient::setServerAddress(address);
        return true;
    }

    // The default configuration, no scripted faults, no calls seen.
    void reset()
    {
        m_sim.run([](ServerBoxSim &sim) {
            sim.rpc()->loadConfig(JsonRpcService::defaultConfig());
            sim.rpc()->dispatcher()->clearCalls();
            sim.rpc()->dispatcher()->clearFaults();
        });
    }

    SimThread &sim() { return m_sim; }

    // The values "getHistoryData" returns for the id (the latest of them).
    void setHistory(int dataId, const nlohmann::json &values)
    {
        m_sim.run(
            [&](ServerBoxSim &sim) { sim.rpc()->config()["history"][std::to_string(dataId)] = values; });
    }

    QVector<RpcDispatcher::Call> historyCalls()
    {
        QVector<RpcDispatcher::Call> result;
        const auto calls = m_sim.get<QVector<RpcDispatcher::Call>>(
            [](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->calls(); });
        for (const RpcDispatcher::Call &call : calls) {
            if (call.method == QLatin1String("getHistoryData"))
                result.append(call);
        }
        return result;
    }

    // A chart fetches its history from the event loop and blocks it until the
    // reply is read, so once the server has seen the calls their replies are
    // taken.
    bool waitForFetches(int count)
    {
        return QTest::qWaitFor([&] { return historyCalls().size() == count; }, 5000);
    }

private:
    SimThread m_sim;
    std::unique_ptr<ServerInterface> m_interface;
};
