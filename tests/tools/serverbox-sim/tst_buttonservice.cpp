/*
 * Checks getButtonConfig on the simulated box purely through JSON-RPC, with init reloading the
 * default scenario and registering a fresh ButtonService before every test function. The rows
 * cover ids given as text or number, unknown ids, and malformed ids. The scenario test loads a
 * boat with its own buttons section, reads every record at once, and sets a record at run time.
 */
#include "boatstate.h"
#include "buttonservice.h"
#include "jsoncompare.h"
#include "rpccall.h"
#include "rpcdispatcher.h"

#include <QTest>

#include <memory>

using nlohmann::json;

// The simulated server box's button configurations through its JSON-RPC
// dispatcher.
class tst_ButtonService : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void replies_data();
    void replies();
    void scenarioSection();

private:
    json call(const json &params);

    BoatState m_boat;
    RpcDispatcher m_dispatcher;
    std::unique_ptr<ButtonService> m_buttons;
};

void tst_ButtonService::init()
{
    QVERIFY(m_boat.loadScenario(BoatState::defaultScenario()));
    m_buttons = std::make_unique<ButtonService>(&m_boat);
    m_buttons->registerMethods(&m_dispatcher);
}

// Every call goes to getButtonConfig; only the params vary.
json tst_ButtonService::call(const json &params)
{
    return rpcCall(m_dispatcher, "getButtonConfig", params);
}

void tst_ButtonService::replies_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QByteArray>("result"); // empty: an error

    QTest::newRow("button as text") << QByteArray(R"({"buttonID":"2"})")
                                    << QByteArray(R"({"Description":"Bilge pump running"})");
    QTest::newRow("button as number")
        << QByteArray(R"({"buttonID":1})") << QByteArray(R"({"Description":"Man overboard"})");
    // An unknown id gives an empty object; a null or list id is an error, whose code is not
    // checked here.
    QTest::newRow("unknown button") << QByteArray(R"({"buttonID":"#12345"})") << QByteArray("{}");
    QTest::newRow("button null") << QByteArray(R"({"buttonID":null})") << QByteArray();
    QTest::newRow("button as list") << QByteArray(R"({"buttonID":[2]})") << QByteArray();
}

void tst_ButtonService::replies()
{
    QFETCH(QByteArray, params);
    QFETCH(QByteArray, result);

    const json reply = call(json::parse(params.toStdString()));
    if (result.isEmpty()) {
        QVERIFY2(reply.contains("error"), reply.dump().c_str());
    } else {
        // Compares the dumped text, so key order and value types must match.
        QCOMPARE(QByteArray::fromStdString(reply.value("result", json()).dump()), result);
    }
}

void tst_ButtonService::scenarioSection()
{
    // The top-level buttons section replaces the default records, so button 2 reads as an empty
    // object.
    QVERIFY(m_boat.loadScenario(R"({"boat": "b", "values": [], "buttons": {"9": {"Description": "Fire"}}})"));
    QCOMPARE(call({{"buttonID", "9"}})["result"], (json {{"Description", "Fire"}}));
    QCOMPARE(call({{"buttonID", "2"}})["result"], json::object());
    // Without a button: every record by id.
    const json every = {{"9", {{"Description", "Fire"}}}};
    // Params without a buttonID return every record as one object keyed by id.
    QCOMPARE(call(json::object())["result"], every);
    // A record set at run time is served on the next call.
    m_buttons->setButtonConfig("2", {{"Description", "Bilge"}});
    QCOMPARE(call({{"buttonID", "2"}})["result"], (json {{"Description", "Bilge"}}));
}

QTEST_GUILESS_MAIN(tst_ButtonService)
#include "tst_buttonservice.moc"
