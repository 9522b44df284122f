/*
 * Drives the program's QML singletons WebAPI, DataManager, MXStyle and MXLogin from C++ test
 * slots, through small QML probe documents compiled into a fresh QQmlEngine for each slot.
 * initTestCase starts a simulated server box on its own thread and a plain HTTP peer whose status
 * and body a test sets, then makes the one ConfigManager link; slots that need the server call
 * connectLink first. The probes call into the singletons and count callbacks, while the box's
 * dispatcher records each call and can be given faults, so results, errors, delays and held HTTP
 * answers are checked against the WebAPI lines that LogCapture gathers. Because Qt Test runs slots
 * in declaration order, sendsNothingWhileDisconnected must stay ahead of every slot that connects.
 */
#include "marovextestmain.h"
#include "configmanager.h"
#include "httpservice.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "rpcdispatcher.h"
#include "rpcfaults.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "globalstate.h"

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using nlohmann::json;

namespace {

// A document of the program's QML module that drives the singletons.
const QByteArray probeQml = R"(
import QtQuick 2.15
import "qrc:/"
QtObject {
    property var results: []
    property int calls: 0
    function send(method, params) {
        WebAPI.request(method, params, function (result) {
            results.push(result)
            calls += 1
        })
    }
    function poll(method) {
        WebAPI.poll(method, null, function (result) { calls += 1 })
    }
    function resultText() { return JSON.stringify(results) }
}
)";

// The same with the value store, whose poll then runs.
const QByteArray storeProbeQml = R"(
import QtQuick 2.15
import "qrc:/"
QtObject {
    property int updates: 0
    property Connections watch: Connections {
        target: DataManager
        function onUpdateData() { updates += 1 }
    }
    function feed(config, data) {
        DataManager.__valueConfig = config
        DataManager.refreshData(data)
    }
    function get(name) {
        var v = DataManager[name]
        return typeof v === "object" ? JSON.stringify(v) : v
    }
    function getConfig(id) { return JSON.stringify(DataManager.getConfig(id)) }
}
)";

// Params for getService that name the PIN service, built as a map so Q_ARG(QVariant) hands it to
// QML as a JS object.
QVariant pinService()
{
    return QVariantMap{{QStringLiteral("name"), QStringLiteral("PIN")}};
}

} // namespace

// The QML documents' JSON-RPC client, value store, style and boat identity in
// the QML engine as the window sets it up, against the simulated server box
// over HTTP and the configuration link.
class tst_QmlServerAccess : public QObject
{
    Q_OBJECT
private slots:
    // Starts both servers and the link once; a failed start aborts the whole case.
    void initTestCase();
    // Gives each slot a new engine, a new log capture, and a box with no faults or recorded calls.
    void init();
    void cleanup();
    void cleanupTestCase();

    // Needs the link still down, so it must run before any slot that calls connectLink.
    void sendsNothingWhileDisconnected();
    void capsRequestsInFlight();
    void writesInOrder();
    void silentServerTimesOut();
    void resultsAndErrors_data();
    void resultsAndErrors();
    void badRepliesFromAPeer_data();
    void badRepliesFromAPeer();
    void nonAsciiArrivesWhole();
    void refreshData_data();
    void refreshData();
    void trueWindDirectionSamples();
    void configsAndReload();
    void pollWaitsForRequestsInFlight();
    void styleAndBoatIdentity();
    void pollStopsWhenTheLinkDrops();

private:
    // Compiles the QML in the current engine and returns null on failure, so callers QVERIFY the
    // result.
    QObject *probe(const QByteArray &qml = probeQml);
    // Filters the captured lines down to the client's own, so that other output does not disturb
    // exact comparisons.
    QStringList webApiLines() const { return m_log->startingWith(QStringLiteral("WebAPI")); }
    // Returns the engine's instance of the named singleton, or null when the name does not
    // compile.
    QObject *singleton(const char *name);
    // Waits for the link only once per case; after that it returns at once.
    void connectLink();
    // Scripts how the box answers the method until init clears faults.
    void setFault(const QString &method, const RpcDispatcher::Fault &fault);
    // The box answers the method only after ms milliseconds.
    void holdAnswers(const QString &method, int ms);
    // The box holds every answer over HTTP back; false sends those held.
    void holdHttp(bool hold);

    // Runs the simulated box; run and get execute lambdas against it, and get returns the lambda's
    // value to the test thread.
    SimThread m_sim;
    // Only badRepliesFromAPeer points the client at this server, whose one POST route answers with
    // the bytes the test set.
    HttpService m_peer;
    // Body and status are read when each request is answered, so a slot can change them after the
    // peer has started.
    QByteArray m_peerBody;
    int m_peerStatus = 200;
    // Lives for the whole case; connectLink spies its connectionToServer signal, while connection
    // state is read through static ConfigManager calls.
    std::unique_ptr<ConfigManager> m_link;
    // Replaced per slot, which gives each slot new QML singletons and deletes the probes parented
    // to it.
    std::unique_ptr<QQmlEngine> m_engine;
    // Replaced per slot, so a slot sees only the lines its own actions produced.
    std::unique_ptr<LogCapture> m_log;
};

void tst_QmlServerAccess::initTestCase()
{
    // Test mode sends standard paths to test locations, and the names below set where QSettings
    // keeps this case's settings.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_qmlserveraccess"));
    TestServerBox::useTestPorts();
    // Dropping the saved mode makes MXStyle start as on a first start, which styleAndBoatIdentity
    // expects.
    QSettings().remove(QStringLiteral("dayNight"));
    // Resources and QML types are registered before any engine compiles an import of qrc:/.
    initMarovexShellResources();
    registerMarovexQmlTypes();
    // The box is reachable at its test address before the link is ever pointed at it.
    QVERIFY(m_sim.start(TestAddress::host(TestAddress::QmlAccessBox), TestServerBox::options()));
    // The route ignores the request and returns whatever m_peerStatus and m_peerBody hold at that
    // moment.
    m_peer.addRoute("POST", "/api/", [this](const HttpRequest &) {
        HttpResponse response;
        response.status = m_peerStatus;
        response.body = m_peerBody;
        return response;
    });
    // The peer uses the box's HTTP port on its own host, so only the origin differs between the
    // two servers.
    QVERIFY(m_peer.start(TestAddress::host(TestAddress::QmlAccessPeer), TestServerBox::HttpPort));
    // The link is made only after both servers run, and it stays unconnected until connectLink
    // sets an address.
    m_link = std::make_unique<ConfigManager>();
}

void tst_QmlServerAccess::connectLink()
{
    // A link that is already up emits no new connectionToServer signal, so waiting on one here
    // would only time out.
    if (ConfigManager::isConnected())
        return;
    // The spy is made before the address is set, so a connection signalled at once is still
    // caught; the wait allows up to 10 s.
    QSignalSpy up(m_link.get(), &ConfigManager::connectionToServer);
    ConfigManager::setServerAddress(TestAddress::host(TestAddress::QmlAccessBox));
    QVERIFY(up.wait(10000));
}

void tst_QmlServerAccess::init()
{
    // QML singletons belong to their engine, so a new engine creates them anew for this slot.
    m_engine = std::make_unique<QQmlEngine>();
    m_log = std::make_unique<LogCapture>();
    // Faults and recorded calls are cleared on the box's thread, so call counts and scripted
    // answers from an earlier slot do not leak in.
    m_sim.run([](ServerBoxSim &sim) {
        sim.rpc()->dispatcher()->clearFaults();
        sim.rpc()->dispatcher()->clearCalls();
    });
}

void tst_QmlServerAccess::cleanup()
{
    // The capture ends before the engine goes; resetting the engine deletes the probes parented to
    // it.
    m_log.reset();
    m_engine.reset();
}

void tst_QmlServerAccess::cleanupTestCase()
{
    // The link is released last, after every slot has used it.
    m_link.reset();
}

QObject *tst_QmlServerAccess::probe(const QByteArray &qml)
{
    QQmlComponent component(m_engine.get());
    // A file URL gives the inline document a base URL for error messages; the import of qrc:/
    // resolves the singletons.
    component.setData(qml, QUrl(QStringLiteral("file:///probe.qml")));
    QObject *object = component.create();
    if (!object)
        qWarning().noquote() << component.errorString();
    else
        object->setParent(m_engine.get());
    return object;
}

QObject *tst_QmlServerAccess::singleton(const char *name)
{
    QQmlComponent component(m_engine.get());
    // Reaches the singleton by compiling a holder whose property s refers to it by name.
    component.setData(QByteArray("import QtQuick 2.15\nimport \"qrc:/\"\nQtObject { property var s: ") + name + " }",
                      QUrl(QStringLiteral("file:///singleton.qml")));
    // The holder is deleted on return, but the singleton is owned by the engine, so the returned
    // pointer stays valid until cleanup.
    std::unique_ptr<QObject> holder(component.create());
    if (!holder) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    // Null when the property does not hold a QObject.
    return holder->property("s").value<QObject *>();
}

void tst_QmlServerAccess::setFault(const QString &method, const RpcDispatcher::Fault &fault)
{
    RpcFaults::set(m_sim, method, fault);
}

void tst_QmlServerAccess::holdAnswers(const QString &method, int ms)
{
    // Only the named method is delayed; other methods answer normally.
    setFault(method, RpcFaults::delay(ms, -1));
}

void tst_QmlServerAccess::holdHttp(bool hold)
{
    // The hold belongs to the box, which outlives slots, so a slot that holds must release it
    // before it ends.
    RpcFaults::holdHttp(m_sim, hold);
}

void tst_QmlServerAccess::sendsNothingWhileDisconnected()
{
    // Holds only while this slot runs before any connectLink.
    QVERIFY(!ConfigManager::isConnected());
    QObject *api = singleton("WebAPI");
    QVERIFY(api);
    QVERIFY(!api->property("connected").toBool());
    QObject *p = probe();
    QVERIFY(p);
    // With no link the send must be dropped quietly: nothing pending, no id taken, no log line and
    // no call on the box.
    QMetaObject::invokeMethod(p, "send", Q_ARG(QVariant, QStringLiteral("getLiveData")), Q_ARG(QVariant, QVariant()));
    QCOMPARE(api->property("pending").toInt(), 0);
    // rpc_id still reads 1 after the send, which shows no id was consumed.
    QCOMPARE(api->property("rpc_id").toInt(), 1);
    QCOMPARE(m_log->lines(), QStringList());
    // The box records calls on its own thread, so the count is read through get.
    QCOMPARE(m_sim.get<int>([](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->callCount(); }), 0);
}

void tst_QmlServerAccess::capsRequestsInFlight()
{
    connectLink();
    QObject *api = singleton("WebAPI");
    QVERIFY(api);
    // After the link is up the client is connected and targets the box's /api/ path.
    QVERIFY(api->property("connected").toBool());
    QCOMPARE(api->property("url").toString(),
             TestServerBox::httpOrigin(TestAddress::QmlAccessBox) + QStringLiteral("/api/"));
    // Held HTTP answers keep every request pending, which fills the client up to its cap.
    holdHttp(true);
    QObject *p = probe();
    QVERIFY(p);
    // Ids are relative to the starting value, since the singleton's counter is not reset here.
    const int firstId = api->property("rpc_id").toInt();
    for (int i = 0; i < 6; ++i)
        QMetaObject::invokeMethod(p, "send", Q_ARG(QVariant, QStringLiteral("getService")),
                                  Q_ARG(QVariant, pinService()));
    // Five in flight; the sixth waits its turn, consuming no id yet.
    QCOMPARE(api->property("pending").toInt(), 5);
    QCOMPARE(api->property("waiting").toInt(), 1);
    // Five ids were used: with firstId 7, ids 7 to 11 went out and rpc_id reads 12.
    QCOMPARE(api->property("rpc_id").toInt(), firstId + 5);
    QCOMPARE(webApiLines(), QStringList());
    // Polled, because the five requests reach the box's thread asynchronously.
    QTRY_COMPARE(m_sim.get<int>([](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->callCount(); }), 5);
    // A request that a timer repeats is skipped while the client is busy.
    QMetaObject::invokeMethod(p, "poll", Q_ARG(QVariant, QStringLiteral("getLiveData")));
    // The poll is dropped rather than queued, with one log line and no new id or waiting entry.
    QCOMPARE(webApiLines(), QStringList{QStringLiteral("WebAPI max queue size reached! Dropping request.")});
    QCOMPARE(api->property("waiting").toInt(), 1);
    QCOMPARE(api->property("rpc_id").toInt(), firstId + 5);
    QCOMPARE(p->property("calls").toInt(), 0);
    holdHttp(false);
    // After release all six sends reach their callbacks, and pending and waiting drain to zero.
    QTRY_COMPARE(p->property("calls").toInt(), 6);
    QCOMPARE(api->property("pending").toInt(), 0);
    QCOMPARE(api->property("waiting").toInt(), 0);

    // The server saw the six requests with the ids that were consumed; the
    // sixth after the five.
    const auto calls = m_sim.get<QVector<RpcDispatcher::Call>>(
        [](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->calls(); });
    // Six calls: the five in flight and the waiting one, with the poll never sent.
    QCOMPARE(calls.size(), 6);
    QList<int> ids;
    for (const auto &call : calls) {
        const json request = json::parse(call.request.toStdString());
        // Each message carries jsonrpc 2.0 and an integer id.
        QCOMPARE(QString::fromStdString(request.at("jsonrpc").get<std::string>()), QStringLiteral("2.0"));
        ids << request.at("id").get<int>();
    }
    // The waiting request is recorded last and carries firstId + 5, the id left after the first
    // five.
    QCOMPARE(ids.last(), firstId + 5);
    std::sort(ids.begin(), ids.end());
    // After sorting, the ids must run on with no gap: with firstId 7, they are 7 to 12.
    QCOMPARE(ids, (QList<int>{firstId, firstId + 1, firstId + 2, firstId + 3, firstId + 4, firstId + 5}));
    // The member order of the message.
    QVERIFY(calls.first().request.startsWith(R"({"jsonrpc":"2.0","method":"getService","params":)"));
}

// A write goes out once the writes before it have been answered, and no
// request overtakes one that waits: the box takes them in the order made.
void tst_QmlServerAccess::writesInOrder()
{
    connectLink();
    QObject *api = singleton("WebAPI");
    holdHttp(true);
    QObject *p = probe();
    // Two writes to the same service that differ only in value, so the recorded order shows which
    // one the box took first.
    const auto logging = [](bool on) { return QVariantMap{{"name", "RawDataLogging"}, {"value", on}}; };
    QMetaObject::invokeMethod(p, "send", Q_ARG(QVariant, QStringLiteral("writeService")), Q_ARG(QVariant, logging(true)));
    QMetaObject::invokeMethod(p, "send", Q_ARG(QVariant, QStringLiteral("writeService")), Q_ARG(QVariant, logging(false)));
    QMetaObject::invokeMethod(p, "send", Q_ARG(QVariant, QStringLiteral("getService")), Q_ARG(QVariant, pinService()));
    // Only the first write is out; the second write and the read that follows wait behind it.
    QCOMPARE(api->property("pending").toInt(), 1);
    QCOMPARE(api->property("waiting").toInt(), 2);
    holdHttp(false);
    // Polled until the held answers are released and each of the three callbacks has run.
    QTRY_COMPARE(p->property("calls").toInt(), 3);
    QStringList order;
    // Each recorded call is rendered as its method and dumped params, so the box's order can be
    // compared as text.
    for (const auto &call : m_sim.get<QVector<RpcDispatcher::Call>>(
             [](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->calls(); }))
        order << call.method + QLatin1Char(' ') + QString::fromStdString(call.params.dump());
    QCOMPARE(order, (QStringList{R"(writeService {"name":"RawDataLogging","value":true})",
                                 R"(writeService {"name":"RawDataLogging","value":false})",
                                 R"(getService {"name":"PIN"})"}));
}

void tst_QmlServerAccess::silentServerTimesOut()
{
    connectLink();
    QObject *api = singleton("WebAPI");
    // The hold is never released while the request waits, so only the client's own timeout can
    // clear it.
    holdHttp(true); // and never released while the request waits
    QObject *p = probe();
    // The id is read before sending, so it is the id of the request that times out.
    const int id = api->property("rpc_id").toInt();
    QMetaObject::invokeMethod(p, "send", Q_ARG(QVariant, QStringLiteral("getLiveData")), Q_ARG(QVariant, QVariant()));
    QCOMPARE(api->property("pending").toInt(), 1);
    // Allows 5 s for the client's timeout to clear the pending request.
    QTRY_COMPARE_WITH_TIMEOUT(api->property("pending").toInt(), 0, 5000);
    const QStringList lines = webApiLines();
    // Exactly two lines are expected: the timeout naming the request id, then an HTTP error with
    // status 0.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QStringLiteral("WebAPI request %1 timed out").arg(id));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("WebAPI http error: (0)")), qPrintable(lines.at(1)));
    // A request that timed out never reaches its callback.
    QCOMPARE(p->property("calls").toInt(), 0);
    // Releases the hold so the box answers normally in the slots that follow.
    holdHttp(false);
}

void tst_QmlServerAccess::resultsAndErrors_data()
{
    // kind is the fault the box answers with, calls is how many callbacks must run, and log is the
    // expected prefix of one WebAPI line, with empty meaning no such line.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QString>("log");

    // A null result still counts as success: one callback, and resultText gives [null].
    QTest::newRow("result null") << int(RpcDispatcher::Fault::Result) << 1 << QString();
    QTest::newRow("json-rpc error") << int(RpcDispatcher::Fault::ErrorObject) << 0
                                    << QStringLiteral(
                                           R"(WebAPI json-rpc error: {"code":-32000,"message":"scripted fault"})");
    QTest::newRow("status 500") << int(RpcDispatcher::Fault::HttpStatus) << 0
                                << QStringLiteral("WebAPI http error: (500) ");
    // Matched only by prefix, because the rest of the line depends on the reply.
    QTest::newRow("no json") << int(RpcDispatcher::Fault::NotJson) << 0
                             << QStringLiteral("WebAPI reply to request ");
}

void tst_QmlServerAccess::resultsAndErrors()
{
    QFETCH(int, kind);
    QFETCH(int, calls);
    QFETCH(QString, log);
    connectLink();
    QObject *api = singleton("WebAPI");
    RpcDispatcher::Fault fault;
    fault.kind = RpcDispatcher::Fault::Kind(kind);
    // The result is set to null for every row; the Result row answers with it.
    fault.result = nullptr;
    setFault(QStringLiteral("getService"), fault);
    QObject *p = probe();
    QMetaObject::invokeMethod(p, "send", Q_ARG(QVariant, QStringLiteral("getService")),
                              Q_ARG(QVariant, pinService()));
    // Waits until the request is settled either way before counting callbacks.
    QTRY_COMPARE(api->property("pending").toInt(), 0);
    QCOMPARE(p->property("calls").toInt(), calls);
    // On success the single stored result must be JSON null.
    if (calls) {
        QVariant text;
        QMetaObject::invokeMethod(p, "resultText", Q_RETURN_ARG(QVariant, text));
        QCOMPARE(text.toString(), QStringLiteral("[null]"));
    }
    if (log.isEmpty())
        QCOMPARE(webApiLines(), QStringList());
    else
        QVERIFY2(m_log->startingWith(log).size() == 1, qPrintable(m_log->lines().join('\n')));
}

void tst_QmlServerAccess::badRepliesFromAPeer_data()
{
    // Each row is the HTTP status and raw body the peer sends back for any request.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("log");

    // A well-formed reply whose id 999 matches no request goes unused and is logged.
    QTest::newRow("wrong id") << 200 << QByteArray(R"({"jsonrpc":"2.0","id":999,"result":1})")
                              << QStringLiteral("WebAPI received response with wrong id 999");
    // A JSON array has no id member, so the logged id is undefined.
    QTest::newRow("no object") << 200 << QByteArray("[1,2]")
                               << QStringLiteral("WebAPI received response with wrong id undefined");
    // A body cut off inside the object is not valid JSON.
    QTest::newRow("not json") << 200 << QByteArray("{\"jsonrpc\":") << QStringLiteral("WebAPI reply to request ");
    QTest::newRow("status 500") << 500 << QByteArray("oops") << QStringLiteral("WebAPI http error: (500) ");
}

void tst_QmlServerAccess::badRepliesFromAPeer()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, log);
    // Connects first so the client will send; its url is then pointed at the peer.
    connectLink();
    m_peerStatus = status;
    m_peerBody = body;
    QObject *api = singleton("WebAPI");
    api->setProperty("url", TestServerBox::httpOrigin(TestAddress::QmlAccessPeer) + QStringLiteral("/api/"));
    QObject *p = probe();
    QMetaObject::invokeMethod(p, "send", Q_ARG(QVariant, QStringLiteral("getLiveData")), Q_ARG(QVariant, QVariant()));
    QTRY_COMPARE(api->property("pending").toInt(), 0);
    // No bad reply reaches the callback, and each is logged exactly once.
    QCOMPARE(p->property("calls").toInt(), 0);
    QVERIFY2(m_log->startingWith(log).size() == 1, qPrintable(m_log->lines().join('\n')));
}

void tst_QmlServerAccess::nonAsciiArrivesWhole()
{
    connectLink();
    m_sim.run([](ServerBoxSim &sim) {
        // The boat name on the box is set to non-ASCII text, which must survive the round trip
        // without damage.
        sim.rpc()->config()["services"]["BoatName"] = {{"name", "Ærø ö"}, {"ChangedBy", "Marovex"}};
    });
    QObject *login = singleton("MXLogin");
    QVERIFY(login);
    // Before any load the name reads NN.
    QCOMPARE(login->property("boatName").toString(), QStringLiteral("NN"));
    QMetaObject::invokeMethod(login, "loadBoatName");
    // Polled, because the load runs asynchronously through the client.
    QTRY_COMPARE(login->property("boatName").toString(), QStringLiteral("Ærø ö"));
}

void tst_QmlServerAccess::refreshData_data()
{
    // data is what the store's refreshData is fed, expected maps store properties to values, and
    // updates counts updateData signals.
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<QVariantMap>("expected");
    QTest::addColumn<int>("updates");

    const double nan = qQNaN();
    // 2 under "124" and 30.5 under "121" combine to 2 * 86400 + 30.5 = 172830.5.
    QTest::newRow("gps time") << QVariant(QVariantMap{{"124", 2}, {"121", 30.5}})
                              << QVariantMap{{"curGpsTime", 2 * 86400.0 + 30.5}} << 1;
    // Without "124" the time cannot be built and stays NaN.
    QTest::newRow("no gps date") << QVariant(QVariantMap{{"121", 30}}) << QVariantMap{{"curGpsTime", nan}} << 1;
    // A zero under "121" also leaves the time NaN, even with "124" present.
    QTest::newRow("gps time of day zero")
        << QVariant(QVariantMap{{"124", 2}, {"121", 0}}) << QVariantMap{{"curGpsTime", nan}} << 1;
    // A zero under "101" leaves curHeading NaN, while the other values in the same update still
    // apply.
    QTest::newRow("heading zero") << QVariant(QVariantMap{{"101", 0}, {"139", -4.5}})
                                  << QVariantMap{{"curHeading", nan}, {"curHeel", -4.5}} << 1;
    QTest::newRow("values") << QVariant(QVariantMap{{"101", 90}, {"104", 3}, {"105", 180}, {"112", 8}, {"119", 0.9},
                                                    {"120", 0.2}, {"123", 2}, {"1339", 60}})
                            << QVariantMap{{"curHeading", 90}, {"curSOG", 3}, {"curCOG", 180}, {"curTWS", 8},
                                           {"curLatitude", 0.9}, {"curLongitude", 0.2}, {"curGPSStatus", 2},
                                           {"tripActive", true}, {"manOverboard", false}, {"curMobLat", nan}}
                            << 1;
    // Giving 0 under "1339" turns tripActive false, where 60 in the row above gives true.
    QTest::newRow("man overboard") << QVariant(QVariantMap{{"1360", 0.5}, {"1361", 0.1}, {"1339", 0}})
                                   << QVariantMap{{"manOverboard", true}, {"curMobLat", 0.5}, {"curMobLon", 0.1},
                                                  {"tripActive", false}}
                                   << 1;
    // Only ids present in the config, "101" and "115", can become active; "5000" and "db_time" are
    // ignored.
    QTest::newRow("only defined ids become active")
        << QVariant(QVariantMap{{"101", 1}, {"5000", 1}, {"db_time", 1}})
        << QVariantMap{{"activeValueIds", QStringLiteral(R"({"101":true})")}} << 1;
    // Null data emits no updateData and sets no value.
    QTest::newRow("null is ignored") << QVariant() << QVariantMap{{"curHeading", nan}} << 0;
}

void tst_QmlServerAccess::refreshData()
{
    QFETCH(QVariant, data);
    QFETCH(QVariantMap, expected);
    QFETCH(int, updates);
    QObject *p = probe(storeProbeQml);
    QVERIFY(p);
    // The config defines "101" and "115", which decides which ids count as defined.
    const QVariantMap config{{"101", QVariantMap{{"Name", "HDG"}}}, {"115", QVariantMap{{"Name", "TWD"}}}};
    // feed sets the config and refreshes in one call, so each row starts from this config.
    QMetaObject::invokeMethod(p, "feed", Q_ARG(QVariant, config), Q_ARG(QVariant, data));
    QCOMPARE(p->property("updates").toInt(), updates);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVariant value;
        QMetaObject::invokeMethod(p, "get", Q_RETURN_ARG(QVariant, value), Q_ARG(QVariant, it.key()));
        // NaN never equals itself, so expected NaNs are checked with qIsNaN rather than QCOMPARE.
        if (it.value().type() == QVariant::Double && qIsNaN(it.value().toDouble()))
            QVERIFY2(qIsNaN(value.toDouble()), qPrintable(it.key()));
        else
            QCOMPARE(value.toString(), it.value().toString());
    }
}

void tst_QmlServerAccess::trueWindDirectionSamples()
{
    QObject *p = probe(storeProbeQml);
    const QVariantMap config{{"115", QVariantMap{{"Name", "TWD"}}}};
    // Eleven samples of 10 to 110 are fed under "115".
    for (int i = 1; i <= 11; ++i)
        QMetaObject::invokeMethod(p, "feed", Q_ARG(QVariant, config), Q_ARG(QVariant, QVariant(QVariantMap{{"115", i * 10}})));
    QVariant list, min, max;
    QMetaObject::invokeMethod(p, "get", Q_RETURN_ARG(QVariant, list), Q_ARG(QVariant, QStringLiteral("twsList")));
    QMetaObject::invokeMethod(p, "get", Q_RETURN_ARG(QVariant, min), Q_ARG(QVariant, QStringLiteral("curTWDMin")));
    QMetaObject::invokeMethod(p, "get", Q_RETURN_ARG(QVariant, max), Q_ARG(QVariant, QStringLiteral("curTWDMax")));
    // Only the last ten are kept: the first sample, 10, is gone, leaving 20 to 110.
    QCOMPARE(list.toString(), QStringLiteral("[20,30,40,50,60,70,80,90,100,110]"));
    // Min and max are taken over the kept samples, so the dropped 10 does not count.
    QCOMPARE(min.toDouble(), 20.0);
    QCOMPARE(max.toDouble(), 110.0);
}

void tst_QmlServerAccess::configsAndReload()
{
    connectLink();
    QObject *p = probe(storeProbeQml);
    QVariant config;
    // An unknown id gets the default config: empty name, grey colour, one trailing digit.
    QMetaObject::invokeMethod(p, "getConfig", Q_RETURN_ARG(QVariant, config), Q_ARG(QVariant, 4242));
    QCOMPARE(config.toString(),
             QStringLiteral(R"({"Name":"","Unit":0,"Type":0,"Color":"grey","TrailingDigits":1,"LeadingDigits":0})"));
    QObject *store = singleton("DataManager");
    const QVariant old = QVariantMap{{"4242", QVariantMap{{"Name", "Old"}}}};
    // Installs a config holding only "4242" and feeds null data, so no values change.
    QMetaObject::invokeMethod(p, "feed", Q_ARG(QVariant, old), Q_ARG(QVariant, QVariant()));
    // Reloading is logged at once, but the new definitions arrive asynchronously.
    QMetaObject::invokeMethod(store, "reloadDataDefinitions");
    QVERIFY(m_log->contains(QStringLiteral("Reloading data definitions")));
    // Polled until the fetched definitions replace the fed config entirely.
    QTRY_VERIFY(!store->property("__valueConfig").value<QJSValue>().toVariant().toMap().contains("4242"));
    const QVariantMap loaded = store->property("__valueConfig").value<QJSValue>().toVariant().toMap();
    QVERIFY(loaded.contains(QStringLiteral("101")));
    // The fetched definitions must include "101" with a non-empty name.
    QVERIFY(!loaded.value(QStringLiteral("101")).toMap().value(QStringLiteral("Name")).toString().isEmpty());
}

void tst_QmlServerAccess::pollWaitsForRequestsInFlight()
{
    connectLink();
    QObject *api = singleton("WebAPI");
    // Each getService answer is delayed 1200 ms, so both sends stay pending for that long.
    holdAnswers(QStringLiteral("getService"), 1200);
    QObject *p = probe(); // no DataManager yet: the probe's first use creates it below
    const QVariantMap pin{{QStringLiteral("name"), QStringLiteral("PIN")}};
    QMetaObject::invokeMethod(p, "send", Q_ARG(QVariant, QStringLiteral("getService")), Q_ARG(QVariant, pin));
    QMetaObject::invokeMethod(p, "send", Q_ARG(QVariant, QStringLiteral("getService")), Q_ARG(QVariant, pin));
    QCOMPARE(api->property("pending").toInt(), 2);
    // Creating the store here starts its poll while the two requests are still pending.
    QObject *store = singleton("DataManager");
    QVERIFY(store);
    // Counts the getLiveData calls the box has recorded, read on the box's thread.
    const auto liveDataCalls = [this] {
        return m_sim.get<int>([](ServerBoxSim &sim) {
            int count = 0;
            for (const auto &call : sim.rpc()->dispatcher()->calls())
                count += call.method == QLatin1String("getLiveData");
            return count;
        });
    };
    // No request leaves while two wait; once they are answered the poll runs.
    QQmlComponent watch(m_engine.get());
    // The watcher counts each new id taken while more than one request is pending; zero means the
    // poll held back until the two were answered.
    watch.setData("import QtQuick 2.15\nimport \"qrc:/\"\nQtObject { property int violations: 0\n"
                  "property Connections c: Connections { target: WebAPI\n"
                  "function onRpc_idChanged() { if (WebAPI.pending > 1) violations += 1 } } }",
                  QUrl(QStringLiteral("file:///watch.qml")));
    std::unique_ptr<QObject> watcher(watch.create());
    QVERIFY(watcher);
    QSignalSpy updates(store, SIGNAL(updateData()));
    // Both delayed answers must reach the probe within 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(p->property("calls").toInt(), 2, 5000);
    QVERIFY(updates.wait(3000));
    QCOMPARE(watcher->property("violations").toInt(), 0);
    // At least one poll must reach the box after the held requests.
    QVERIFY(liveDataCalls() >= 1);
}

void tst_QmlServerAccess::styleAndBoatIdentity()
{
    connectLink();
    // Tablet mode is set off first, so mobilePlatform reads false from the start.
    GlobalState::instance()->setTabletMode(false);
    QObject *style = singleton("MXStyle");
    QVERIFY(style);
    // First start: night.
    QCOMPARE(style->property("dayNight").toBool(), false);
    QCOMPARE(style->property("background").value<QColor>(), QColor(QStringLiteral("#0D0D0D")));
    QCOMPARE(style->property("textColor").value<QColor>(), QColor(Qt::white));
    QCOMPARE(style->property("mobilePlatform").toBool(), false);
    // mobilePlatform follows GlobalState as it changes, with no engine restart.
    GlobalState::instance()->setTabletMode(true);
    QCOMPARE(style->property("mobilePlatform").toBool(), true);
    GlobalState::instance()->setTabletMode(false);
    // Toggling switches to day, which also turns the background white.
    QMetaObject::invokeMethod(style, "toggleDayNight");
    QCOMPARE(style->property("dayNight").toBool(), true);
    QCOMPARE(style->property("background").value<QColor>(), QColor(Qt::white));

    // A new engine on the same settings starts in the mode left.
    m_engine.reset();
    // GlobalState is set back to night before the new engine starts, yet the new style reads day,
    // which matches the saved setting.
    GlobalState::instance()->setDayMode(false);
    m_engine = std::make_unique<QQmlEngine>();
    style = singleton("MXStyle");
    QCOMPARE(style->property("dayNight").toBool(), true);
    QCOMPARE(QSettings().value(QStringLiteral("dayNight")).toBool(), true);
    // Toggles back to night before the rest of the slot.
    QMetaObject::invokeMethod(style, "toggleDayNight");

    QObject *login = singleton("MXLogin");
    QCOMPARE(login->property("boatImageSource").toString(), QStringLiteral("qrc:/images/DefaultLogo.png"));
    // Each load adds a counter fragment, #0 and then #1, so the image URL differs every time.
    QMetaObject::invokeMethod(login, "loadBoatImage");
    const QString first = login->property("boatImageSource").toString();
    QMetaObject::invokeMethod(login, "loadBoatImage");
    QCOMPARE(first, TestServerBox::httpOrigin(TestAddress::QmlAccessBox) + QStringLiteral("/media/boat.png#0"));
    QCOMPARE(login->property("boatImageSource").toString(),
             TestServerBox::httpOrigin(TestAddress::QmlAccessBox) + QStringLiteral("/media/boat.png#1"));

    // A null service gives "NN"; a failed call leaves the name.
    login->setProperty("boatName", QStringLiteral("Before"));
    RpcDispatcher::Fault fault;
    fault.kind = RpcDispatcher::Fault::ErrorObject;
    setFault(QStringLiteral("getService"), fault);
    QMetaObject::invokeMethod(login, "loadBoatName");
    // Polled on the one error line, since the failed load is asynchronous.
    QTRY_VERIFY(m_log->startingWith(QStringLiteral("WebAPI json-rpc error")).size() == 1);
    // A failed call leaves the name as it was.
    QCOMPARE(login->property("boatName").toString(), QStringLiteral("Before"));
    fault.kind = RpcDispatcher::Fault::Result;
    fault.result = nullptr;
    setFault(QStringLiteral("getService"), fault);
    QMetaObject::invokeMethod(login, "loadBoatName");
    // A null result sets the name back to NN.
    QTRY_COMPARE(login->property("boatName").toString(), QStringLiteral("NN"));
}

void tst_QmlServerAccess::pollStopsWhenTheLinkDrops()
{
    // Declared last because it takes the link down and leaves it down.
    connectLink();
    QObject *store = singleton("DataManager");
    QSignalSpy updates(store, SIGNAL(updateData()));
    // One update shows that the store's poll runs before the link drops.
    QVERIFY(updates.wait(3000));
    QSignalSpy lost(ConfigManager::instance(), &ConfigManager::connectionToServerLost);
    // Forgetting the address drops the link and keeps it down.
    ConfigManager::setServerAddress(QHostAddress());
    // The lost signal may already have fired during setServerAddress, hence the count check before
    // waiting.
    QVERIFY(lost.count() == 1 || lost.wait(5000));
    QObject *api = singleton("WebAPI");
    QCOMPARE(api->property("connected").toBool(), false);
    // Requests still in flight drain before the recorded calls are cleared.
    QTRY_COMPARE(api->property("pending").toInt(), 0);
    m_sim.run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
    updates.clear();
    // With no link, 1200 ms pass with no update and no call recorded on the box.
    QVERIFY(!updates.wait(1200));
    QCOMPARE(m_sim.get<int>([](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->callCount(); }), 0);
}

MAROVEX_TEST_MAIN(tst_QmlServerAccess)
#include "tst_qmlserveraccess.moc"
