/*
 * Tests the Telltale element: which value requests its PortID and StbID settings produce, how
 * replies set its port_state and stb_state, and which named parts of the face are visible for each
 * pair of states. It also checks how the element follows a simulated server. The live suite base
 * supplies the host, the client and the simulation. The server and root start once, init gives
 * each test a fresh client, makeTelltale places a fresh element, and cleanup destroys the element
 * before the client it was built on.
 */
#include "background.h"
#include "boatstate.h"
#include "elementfixture.h"
#include "elementsuite.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "telltale.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using ElementFixture::ElementHost;
using ElementFixture::settings;

namespace {

using Requests = QVector<ValueRequest>;

// These are the object names of the face parts, in the order shown() lists them, so every expected
// list in visibility_data keeps this order.
const char *const shownParts[]
    = {"portLaminar", "stbLaminar", "portTurbulent", "stbTurbulent", "portUnknown", "stbUnknown", "furled"};

} // namespace

class tst_Telltale : public ElementFixture::LiveElementSuite
{
    Q_OBJECT
public:
    tst_Telltale()
        : LiveElementSuite(TestAddress::host(TestAddress::Telltale))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requests_data();
    void requests();
    void states_data();
    void states();
    void visibility_data();
    void visibility();
    void matchesByDataIdAlone();
    void refusedIdKeepsTheSides();
    void liveStates();

private:
    Telltale *makeTelltale(const QVariantMap &config);
    QStringList shown() const;
    // Both states are read back from the face; -1 stands for unknown, the value before any valid
    // reply.
    int portState() const { return m_telltale->item()->property("port_state").toInt(); }
    int stbState() const { return m_telltale->item()->property("stb_state").toInt(); }

    std::unique_ptr<Telltale> m_telltale;
};

void tst_Telltale::initTestCase()
{
    startServerAndRoot();
}

void tst_Telltale::init()
{
    m_client = std::make_unique<smallDataClient>();
}

void tst_Telltale::cleanup()
{
    m_telltale.reset();
    m_client.reset();
}

Telltale *tst_Telltale::makeTelltale(const QVariantMap &config)
{
    m_telltale = std::make_unique<Telltale>(m_client.get());
    // Returns null when placement fails, so QVERIFY(makeTelltale(...)) fails the test; the element
    // stays owned by m_telltale either way.
    return m_host->place(*m_telltale, config, QSize(400, 300)) ? m_telltale.get() : nullptr;
}

// The parts of the face that are shown.
QStringList tst_Telltale::shown() const
{
    QStringList parts;
    for (const char *name : shownParts) {
        QQuickItem *part = m_telltale->item()->findChild<QQuickItem *>(QLatin1String(name));
        // A part that is missing counts as not shown.
        if (part && part->isVisible())
            parts << QLatin1String(name);
    }
    return parts;
}

void tst_Telltale::requests_data()
{
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<Requests>("expected");

    QTest::newRow("both sides") << settings({{"PortID", 1501}, {"StbID", 1503}})
                                << Requests {ValueRequest(1501, 0, 0), ValueRequest(1503, 0, 0)};
    // Equal ids on both sides give a single request.
    QTest::newRow("one sensor for both")
        << settings({{"PortID", 1501}, {"StbID", 1501}}) << Requests {ValueRequest(1501, 0, 0)};
    QTest::newRow("port not set") << settings({{"StbID", 1503}}) << Requests {ValueRequest(1503, 0, 0)};
    // Ids of zero or below, and unset ids, request nothing.
    QTest::newRow("negative ids") << settings({{"PortID", -3}, {"StbID", 0}}) << Requests();
    QTest::newRow("nothing set") << QVariantMap() << Requests();
    // A port id above 32767 stops the whole configuration, so even the valid starboard id is not
    // requested; a starboard id above range still keeps the port's request.
    QTest::newRow("port above range stops there")
        << settings({{"PortID", 40000}, {"StbID", 1503}}) << Requests();
    QTest::newRow("starboard above range")
        << settings({{"PortID", 1501}, {"StbID", 32768}}) << Requests {ValueRequest(1501, 0, 0)};
}

void tst_Telltale::requests()
{
    QFETCH(QVariantMap, config);
    QFETCH(Requests, expected);

    // Only ids above 32767 log the DataID warning. Declaring it makes QTest require the warning
    // and keeps it out of the output.
    const bool refused = config.value(QStringLiteral("PortID")).toInt() > 32767
        || config.value(QStringLiteral("StbID")).toInt() > 32767;
    if (refused)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Integer is not a valid DataID")));
    QVERIFY(makeTelltale(config));
    QCOMPARE(m_client->valueRequests(), expected);
}

void tst_Telltale::states_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("state");

    // Statuses 1 and 2 both take the value as the state, and a double is converted. Status 0 gives
    // unknown whatever the value, and a text value also gives unknown.
    QTest::newRow("laminar") << 1 << QVariant(qint64(1)) << 1;
    QTest::newRow("turbulent") << 1 << QVariant(qint64(2)) << 2;
    QTest::newRow("furled") << 1 << QVariant(qint64(0)) << 0;
    QTest::newRow("a double") << 1 << QVariant(1.0) << 1;
    QTest::newRow("unreliable counts") << 2 << QVariant(qint64(2)) << 2;
    QTest::newRow("no data is unknown") << 0 << QVariant(qint64(1)) << -1;
    QTest::newRow("other state") << 1 << QVariant(qint64(3)) << 3;
    QTest::newRow("a text is ignored") << 1 << QVariant(QStringLiteral("1")) << -1;
}

void tst_Telltale::states()
{
    QFETCH(int, status);
    QFETCH(QVariant, value);
    QFETCH(int, state);

    QVERIFY(makeTelltale(settings({{"PortID", 1501}, {"StbID", 1503}})));
    // Before any reply the port side is unknown, and the port reply below leaves the starboard
    // side unknown.
    QCOMPARE(portState(), -1);
    emit m_client->ServerValue(Response {ValueRequest(1501, 0, 0), status, value});
    QCOMPARE(portState(), state);
    QCOMPARE(stbState(), -1);
}

void tst_Telltale::visibility_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("stb");
    QTest::addColumn<QStringList>("parts");

    // The furled part shows only when both sides are 0. A single furled side shows nothing for
    // that side, and state 3 shows no part for its side.
    QTest::newRow("unknown") << -1 << -1 << QStringList {"portUnknown", "stbUnknown"};
    QTest::newRow("both furled") << 0 << 0 << QStringList {"furled"};
    QTest::newRow("furled and laminar") << 0 << 1 << QStringList {"stbLaminar"};
    QTest::newRow("both laminar") << 1 << 1 << QStringList {"portLaminar", "stbLaminar"};
    QTest::newRow("laminar and turbulent") << 1 << 2 << QStringList {"portLaminar", "stbTurbulent"};
    QTest::newRow("turbulent and unknown") << 2 << -1 << QStringList {"portTurbulent", "stbUnknown"};
    QTest::newRow("state 3 shows nothing") << 3 << 0 << QStringList();
}

void tst_Telltale::visibility()
{
    QFETCH(int, port);
    QFETCH(int, stb);
    QFETCH(QStringList, parts);

    QVERIFY(makeTelltale(settings({{"Title", "Genoa top"}, {"PortID", 1501}, {"StbID", 1503}})));
    // A negative state is sent as a status 0 reply, which leaves that side unknown.
    const auto send = [this](int id, int state) {
        if (state < 0)
            emit m_client->ServerValue(Response {ValueRequest(id, 0, 0), 0, qint64(0)});
        else
            emit m_client->ServerValue(Response {ValueRequest(id, 0, 0), 1, qint64(state)});
    };
    send(1501, port);
    send(1503, stb);
    QCOMPARE(shown(), parts);
    QCOMPARE(m_telltale->item()->property("title").toString(), QStringLiteral("Genoa top"));

    // A new configuration makes both sides unknown until the next replies.
    m_telltale->configure(settings({{"PortID", 1501}, {"StbID", 1503}}), 1.0);
    // Settings without a Title also clear the title.
    QCOMPARE(shown(), (QStringList {"portUnknown", "stbUnknown"}));
    QCOMPARE(m_telltale->item()->property("title").toString(), QString());
}

void tst_Telltale::matchesByDataIdAlone()
{
    QVERIFY(makeTelltale(settings({{"PortID", 1501}, {"StbID", 1501}})));
    // Another unit and flag: still the port's (and here also the starboard's) state.
    emit m_client->ServerValue(Response {ValueRequest(1501, 12, 1), 1, qint64(2)});
    // With both sides on 1501, one reply sets both states; a reply for 1502 matches neither side.
    QCOMPARE(portState(), 2);
    QCOMPARE(stbState(), 2);
    emit m_client->ServerValue(Response {ValueRequest(1502, 0, 0), 1, qint64(1)});
    QCOMPARE(portState(), 2);

    // Hidden, nothing changes.
    m_telltale->item()->setVisible(false);
    // Replies that reach a hidden face are dropped, so the port keeps state 2 after the face is
    // shown again.
    emit m_client->ServerValue(Response {ValueRequest(1501, 0, 0), 1, qint64(1)});
    m_telltale->item()->setVisible(true);
    QCOMPARE(portState(), 2);
}

void tst_Telltale::refusedIdKeepsTheSides()
{
    QVERIFY(makeTelltale(settings({{"PortID", 1501}, {"StbID", 1503}})));
    emit m_client->ServerValue(Response {ValueRequest(1501, 0, 0), 1, qint64(1)});
    emit m_client->ServerValue(Response {ValueRequest(1503, 0, 0), 1, qint64(2)});

    // Clearing first lets the check below see only the requests made by the new configuration.
    m_client->clearValueRequests();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Integer is not a valid DataID")));
    // The refused port id drops every request, yet the title still changes and both sides keep
    // their states, unlike the reset to unknown after a valid new configuration.
    m_telltale->configure(settings({{"Title", "Main"}, {"PortID", 40000}, {"StbID", 1503}}), 1.0);
    QVERIFY(m_client->valueRequests().isEmpty());
    QCOMPARE(m_telltale->item()->property("title").toString(), QStringLiteral("Main"));
    QCOMPARE(portState(), 1);
    QCOMPARE(stbState(), 2);
}

void tst_Telltale::liveStates()
{
    // The values are set in the simulation before the element exists, so the first poll below
    // answers both requests.
    m_sim.run([](ServerBoxSim &sim) {
        sim.boat()->setValue(1500, qint64(2), 1);
        sim.boat()->setValue(1502, qint64(1), 0); // no data
    });
    QVERIFY(makeTelltale(settings({{"PortID", 1500}, {"StbID", 1502}})));
    QSignalSpy replies(m_client.get(), &smallDataClient::dataReceived);
    // This is one poll; the spy waits up to two seconds for its single reply before the states are
    // read.
    m_client->getServerData();
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 2000);
    QCOMPARE(portState(), 2);
    QCOMPARE(stbState(), -1);
    QCOMPARE(shown(), (QStringList {"portTurbulent", "stbUnknown"}));

    // Both sides become 0 with status 1, so only the furled part remains.
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(1502, qint64(0), 1); });
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(1500, qint64(0), 1); });
    m_client->getServerData();
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 2, 2000);
    QCOMPARE(shown(), QStringList {"furled"});
}

QTEST_MAIN(tst_Telltale)
#include "tst_telltale.moc"
