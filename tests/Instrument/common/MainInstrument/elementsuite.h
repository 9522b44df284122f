#pragma once

#include "elementfixture.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testserverbox.h"

#include <QHostAddress>
#include <QObject>
#include <QSignalSpy>
#include <QSize>
#include <QTest>

#include <memory>

namespace ElementFixture {

// What the suites of the live elements hold: the simulated server box on the
// suite's own address with the live-value channel pointed at it, the
// instrument root, and a new channel for every case. A suite keeps its element
// in a member of its own, dropped in cleanup() before the channel.
class LiveElementSuite : public QObject
{
protected:
    explicit LiveElementSuite(const QHostAddress &address)
        : m_address(address)
    {
    }

    // For initTestCase(): the box started, the channel pointed at it and the
    // root shown at the given size.
    void startServerAndRoot(const QSize &rootSize = QSize(400, 400))
    {
        QVERIFY(m_sim.start(m_address, TestServerBox::options()));
        smallDataClient::setServerAddress(m_address);
        m_host = std::make_unique<ElementHost>(rootSize);
        QVERIFY(m_host->root());
    }

    // One request to the simulator and its reply handled (the reply may be
    // read within getServerData already).
    void poll()
    {
        QSignalSpy replies(m_client.get(), &smallDataClient::dataReceived);
        m_client->getServerData();
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 2000);
    }

    SimThread m_sim;
    const QHostAddress m_address;
    std::unique_ptr<ElementHost> m_host;
    std::unique_ptr<smallDataClient> m_client;
};

} // namespace ElementFixture
