/*
 * Tests the simulated box's element settings through JSON-RPC over HTTP. It covers writes to
 * element configuration, per-type globals and per-value configuration, and how reads merge them. A
 * SimThread runs the box. Before each test, init loads again a scenario with one display, whose
 * first preset holds a Value element for value 103 and a WindInstrument. post() sends one request
 * with a new id and returns the parsed reply, or null on a timeout, unparsable text or a
 * mismatched id. Direct reads through m_sim.get check the stored state without going through HTTP.
 */
#include "boatstate.h"
#include "elementsettingsservice.h"
#include "jsoncompare.h"
#include "rpcdispatcher.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using nlohmann::json;

namespace {

// One display with a short preset; value 103 has a configuration of its own.
const char scenario[] = R"({"values": [{"id": 103, "name": "Boat Speed", "value": 3.0}],
    "dashboard": {"valueConfig": {"103": {"Unit": 12}},
        "monitors": {"1": {"presets": {"1": [
            {"Element": "Value", "ValueID": 103, "Inverted": true},
            {"Element": "WindInstrument", "AWA": true}]}}}}})";

} // namespace

// The element settings of the simulated server box, over HTTP as the QML
// pages reach them.
class tst_ElementSettingsService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void badParams_data();
    void badParams();
    void mergeOrder();
    void writesChangeReads();
    void shortListsExtended();
    void globals();
    void defaultBoatHoldsEveryType();

private:
    // The reply object of one request with an id.
    json post(const char *method, const json &params);

    // run and get hand a lambda the ServerBoxSim; get also returns the lambda's result to the
    // test.
    SimThread m_sim;
    QNetworkAccessManager m_network;
    // Raised before each request so that every reply can be matched to its own request.
    int m_id = 0;
};

void tst_ElementSettingsService::initTestCase()
{
    QVERIFY(m_sim.start(TestAddress::host(TestAddress::ElementSettingsSim), TestServerBox::options()));
}

void tst_ElementSettingsService::init()
{
    bool loaded = false;
    // Loads the scenario above again, so each test starts from its display and preset.
    m_sim.run([&](ServerBoxSim &sim) { loaded = sim.boat()->loadScenario(scenario); });
    QVERIFY(loaded);
}

json tst_ElementSettingsService::post(const char *method, const json &params)
{
    QNetworkRequest request(QUrl(TestServerBox::httpOrigin(TestAddress::ElementSettingsSim) + "/api/"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // A JSON-RPC 2.0 request; its id is compared with the reply's later to reject a stray answer.
    const json body = {{"jsonrpc", "2.0"}, {"id", ++m_id}, {"method", method}, {"params", params}};
    std::unique_ptr<QNetworkReply> reply(m_network.post(request, QByteArray::fromStdString(body.dump())));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(5000))
        return json();
    // Parsed without exceptions: bad text gives a discarded value, which is_object rejects, so the
    // function returns null and the caller's comparison fails instead of throwing.
    const json answer = json::parse(reply->readAll().toStdString(), nullptr, false);
    // value("id", 0) gives 0 when no id is present, and 0 never equals m_id, which is at least 1
    // after the pre-increment, so replies without an id are refused too.
    if (!answer.is_object() || answer.value("id", 0) != m_id)
        return json();
    return answer;
}

void tst_ElementSettingsService::badParams_data()
{
    // Each row is a method with params that must be refused as invalid params, JSON-RPC code
    // -32602, without changing anything stored.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("params");

    const QByteArray write = "writeElementConfig";
    // Element addresses must be positive whole numbers: a missing field, a string, a fraction or
    // zero is refused.
    QTest::newRow("address missing") << write << QByteArray(R"({"monitorNr":1,"presetNr":1,"name":"Inverted","value":true})");
    QTest::newRow("address as text") << write << QByteArray(R"({"monitorNr":"1","presetNr":1,"elementNr":1,"name":"Inverted","value":true})");
    QTest::newRow("address fraction") << write << QByteArray(R"({"monitorNr":1,"presetNr":1.5,"elementNr":1,"name":"Inverted","value":true})");
    QTest::newRow("address zero") << write << QByteArray(R"({"monitorNr":1,"presetNr":1,"elementNr":0,"name":"Inverted","value":true})");
    QTest::newRow("name empty") << write << QByteArray(R"({"monitorNr":1,"presetNr":1,"elementNr":1,"name":"","value":true})");
    // Name and Unit, which reads fill in from the value and its configuration, cannot be written.
    QTest::newRow("Name read-only") << write << QByteArray(R"({"monitorNr":1,"presetNr":1,"elementNr":1,"name":"Name","value":"x"})");
    QTest::newRow("Unit read-only") << write << QByteArray(R"({"monitorNr":1,"presetNr":1,"elementNr":1,"name":"Unit","value":3})");
    QTest::newRow("unknown Element") << write << QByteArray(R"({"monitorNr":1,"presetNr":1,"elementNr":1,"name":"Element","value":"value"})");
    // Each setting has a type: a bool does not take 1, an integer does not take 1.5, a number does
    // not take text, a text does not take a bool, and a list takes only strings.
    QTest::newRow("bool as number") << write << QByteArray(R"({"monitorNr":1,"presetNr":1,"elementNr":1,"name":"Inverted","value":1})");
    QTest::newRow("integer as number") << write << QByteArray(R"({"monitorNr":1,"presetNr":1,"elementNr":1,"name":"Timespan","value":1.5})");
    QTest::newRow("number as text") << write << QByteArray(R"({"monitorNr":1,"presetNr":1,"elementNr":1,"name":"manualMin","value":"3"})");
    QTest::newRow("text as bool") << write << QByteArray(R"({"monitorNr":1,"presetNr":1,"elementNr":1,"name":"Mode","value":true})");
    QTest::newRow("list with a number") << write << QByteArray(R"({"monitorNr":1,"presetNr":1,"elementNr":1,"name":"Video","value":["a",2]})");
    // Globals need a known element type and a value of the setting's kind.
    QTest::newRow("global of no type") << QByteArray("writeElementGlobal") << QByteArray(R"({"element":"Dial","name":"x","value":1})");
    QTest::newRow("global of wrong kind") << QByteArray("writeElementGlobal") << QByteArray(R"({"element":"Value","name":"AngleIndicator","value":"yes"})");
    QTest::newRow("read of no type") << QByteArray("getElementGlobal") << QByteArray(R"({"element":""})");
    QTest::newRow("read at element 0") << QByteArray("getElementConfig") << QByteArray(R"({"layoutType":"KR508L","monitorNr":1,"presetNr":1,"elementNr":0})");
}

void tst_ElementSettingsService::badParams()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, params);
    // A snapshot of the first nine elements of monitor 1, preset 1; comparing it with the one
    // taken after the call shows that a refused write left storage untouched.
    const json before = m_sim.get<json>([](ServerBoxSim &sim) { return sim.elementSettings()->view(json {{"monitorNr", 1}, {"presetNr", 1}, {"count", 9}}); });
    const json answer = post(method.constData(), json::parse(params.toStdString()));
    // A missing error or code gives 0, which fails against -32602.
    QCOMPARE(answer.value("error", json::object()).value("code", 0), -32602);
    const json after = m_sim.get<json>([](ServerBoxSim &sim) { return sim.elementSettings()->view(json {{"monitorNr", 1}, {"presetNr", 1}, {"count", 9}}); });
    QCOMPARE(after, before);
    // A refused global write must not leave any stored global behind.
    QCOMPARE(m_sim.get<json>([](ServerBoxSim &sim) { return sim.elementSettings()->globals(); }), json::object());
}

void tst_ElementSettingsService::mergeOrder()
{
    post("writeElementGlobal", {{"element", "Value"}, {"name", "Inverted"}, {"value", false}});
    post("writeElementGlobal", {{"element", "Value"}, {"name", "AngleIndicator"}, {"value", true}});
    post("writeValueConfig", {{"valueID", 103}, {"name", "Color"}, {"value", "#ff0000"}});
    const json element = post("getElementConfig", {{"layoutType", "KR508L"}, {"monitorNr", 1}, {"presetNr", 1}, {"elementNr", 1}});
    // Stored keys, then the type's globals over them, then the value's configuration.
    QCOMPARE(element["result"], json({{"Element", "Value"}, {"ValueID", 103}, {"Inverted", false},
                                      {"AngleIndicator", true}, {"Name", "Boat Speed"}, {"Unit", 12},
                                      {"Group", "Performance,Navigation"}, {"Color", "#ff0000"}}));
    // getView returns each element of the preset merged the same way; a count of 4 only caps the
    // list, and the preset holds two elements.
    const json view = post("getView", {{"monitorNr", 1}, {"presetNr", 1}, {"count", 4}});
    QCOMPARE(view["result"].size(), size_t(2));
    QCOMPARE(view["result"][0], element["result"]);
    // The wind instrument gets none of the globals written for the Value type.
    QCOMPARE(view["result"][1], json({{"Element", "WindInstrument"}, {"AWA", true}}));
}

void tst_ElementSettingsService::writesChangeReads()
{
    // Writes a key the element did not have; the read shows it added next to the keys already
    // stored.
    const json write = post("writeElementConfig", {{"monitorNr", 1}, {"presetNr", 1}, {"elementNr", 2},
                                                   {"name", "Windex"}, {"value", true}});
    QVERIFY(write.contains("result"));
    const json read = post("getElementConfig", {{"layoutType", "KR508L"}, {"monitorNr", 1}, {"presetNr", 1}, {"elementNr", 2}});
    QCOMPARE(read["result"], json({{"Element", "WindInstrument"}, {"AWA", true}, {"Windex", true}}));
    // Reading past the preset's last element gives an empty object, not an error.
    const json past = post("getElementConfig", {{"layoutType", "KR508L"}, {"monitorNr", 1}, {"presetNr", 1}, {"elementNr", 3}});
    QCOMPARE(past["result"], json::object());
}

void tst_ElementSettingsService::shortListsExtended()
{
    // Writing element 4 of a two-element preset, and element 2 of a preset never stored, fills the
    // list with empty objects up to that position.
    post("writeElementConfig", {{"monitorNr", 1}, {"presetNr", 1}, {"elementNr", 4}, {"name", "Element"}, {"value", "Picture"}});
    post("writeElementConfig", {{"monitorNr", 7}, {"presetNr", 2}, {"elementNr", 2}, {"name", "Picture"}, {"value", json {"a.png"}}});
    QCOMPARE(m_sim.get<json>([](ServerBoxSim &sim) { return sim.elementSettings()->storedElement(1, 1, 3); }), json::object());
    QCOMPARE(m_sim.get<json>([](ServerBoxSim &sim) { return sim.elementSettings()->storedElement(1, 1, 4); }), json({{"Element", "Picture"}}));
    QCOMPARE(m_sim.get<json>([](ServerBoxSim &sim) { return sim.elementSettings()->storedElement(7, 2, 1); }), json::object());
    QCOMPARE(m_sim.get<json>([](ServerBoxSim &sim) { return sim.elementSettings()->storedElement(7, 2, 2); }), json({{"Picture", {"a.png"}}}));
}

void tst_ElementSettingsService::globals()
{
    // A type with no globals reads as an empty object.
    QCOMPARE(post("getElementGlobal", {{"element", "WindInstrument"}})["result"], json::object());
    post("writeElementGlobal", {{"element", "WindInstrument"}, {"name", "overwrite_tws_id"}, {"value", 113}});
    QCOMPARE(post("getElementGlobal", {{"element", "WindInstrument"}})["result"], json({{"overwrite_tws_id", 113}}));
    // The next menu of a wind instrument sees it in the element's settings.
    const json element = post("getElementConfig", {{"layoutType", "KR508L"}, {"monitorNr", 1}, {"presetNr", 1}, {"elementNr", 2}});
    // The global written above is merged into the element's own settings on read.
    QCOMPARE(element["result"].value("overwrite_tws_id", 0), 113);
}

void tst_ElementSettingsService::defaultBoatHoldsEveryType()
{
    bool loaded = false;
    // In the default scenario, presets 1 to 4 of monitor 4 hold 13 different element types between
    // them; a count of 12 per preset is only an upper bound.
    m_sim.run([&](ServerBoxSim &sim) { loaded = sim.boat()->loadScenario(BoatState::defaultScenario()); });
    QVERIFY(loaded);
    QSet<QString> types;
    for (int preset = 1; preset <= 4; ++preset) {
        const json view = post("getView", {{"monitorNr", 4}, {"presetNr", preset}, {"count", 12}});
        // A missing result gives an empty array, so a failed post adds no types and the count
        // check fails.
        for (const json &element : view.value("result", json::array()))
            types << QString::fromStdString(element.value("Element", ""));
    }
    QCOMPARE(types.size(), 13);
}

QTEST_GUILESS_MAIN(tst_ElementSettingsService)
#include "tst_elementsettingsservice.moc"
