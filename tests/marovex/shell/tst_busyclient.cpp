#include "configmanager.h"
#include "globalstate.h"
#include "jsonrpcservice.h"
#include "marovex.h"
#include "marovextestmain.h"
#include "menumanager.h"
#include "qmlserverwatch.h"
#include "quickitems.h"
#include "rpcdispatcher.h"
#include "rpcfaults.h"
#include "serverinterface.h"
#include "simthread.h"
#include "testaddresses.h"
#include "twoboxes.h"
#include "valueeditservice.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTest>

#include <memory>

using nlohmann::json;

namespace {

using Trigger = TwoBoxes::Trigger;

// Requests sent from the test, outside any step of the user's.
const QByteArray probeQml = R"(
import QtQuick 2.15
import "qrc:/"
QtObject {
    function send(method, params) { WebAPI.request(method, params, null) }
}
)";

// The values page, shown in the window, with the engine's WebAPI watched.
struct ValuesPage
{
    QQuickWidget *widget = nullptr;
    QPointer<QQuickItem> root;
    WebApiWatch webApi;

    QQuickItem *find(const QString &name) const { return findQuickItem(widget, name); }
};

QStringList writeCalls(TwoBoxes &boxes, SimThread &sim)
{
    return boxes.calls(sim, {QStringLiteral("writeValueConfig")});
}

QString written(const char *member, const json &value)
{
    const json params {{"valueID", 103}, {"name", member}, {"value", value}};
    return QStringLiteral("writeValueConfig ") + QString::fromStdString(params.dump());
}

// The notices shown: the window has one at a time.
int noticesShown()
{
    int shown = 0;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(window);
        shown += box && box->objectName() == QLatin1String("refusalNotice") && box->isVisible();
    }
    return shown;
}

} // namespace

Q_DECLARE_METATYPE(RpcDispatcher::Fault)

// Marovex's QML client against a box that answers late or fails: what the
// user asks for while five requests are in flight waits its turn and goes
// out in order, also once the user has left the page, and stops as a sent
// request does when another box is found or the lock closes its page; a
// write of the user's that fails is told once, and the page shows what the
// box holds afterwards.
class tst_BusyClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void quickSteps_data();
    void quickSteps();
    void userReadWaitsForASlot();
    void failedWriteTold_data();
    void failedWriteTold();

private:
    bool openValues(ValuesPage &page);
    // The box holds every answer over HTTP back; false sends those held.
    void holdHttp(bool hold)
    {
        RpcFaults::holdHttp(m_sim, hold);
    }

    TwoBoxes m_boxes {TestAddress::BusyClientBox, TestAddress::BusyClientClient, TestAddress::BusyClientOtherBox};
    SimThread &m_sim = m_boxes.sim();
    SimThread &m_other = m_boxes.other();
};

void tst_BusyClient::initTestCase()
{
    QVERIFY(m_boxes.start(QStringLiteral("tst_busyclient")));
}

void tst_BusyClient::init()
{
    m_boxes.reset();
}

void tst_BusyClient::cleanup()
{
    m_boxes.closeClients();
}

void tst_BusyClient::cleanupTestCase()
{
    GlobalState::instance()->reset();
    MenuManager::instance()->reset();
}

bool tst_BusyClient::openValues(ValuesPage &page)
{
    MenuManager::instance()->pushPage(QStringLiteral("ValueEdit.qml"));
    page.widget = qobject_cast<QQuickWidget *>(TwoBoxes::pageShown());
    if (!page.widget || !page.widget->rootObject() || !page.webApi.start(page.widget->engine()))
        return false;
    page.root = page.widget->rootObject();
    // The page's and the dashboard's first requests have been answered.
    return QTest::qWaitFor([&page] { return page.webApi.pending() == 0 && page.webApi.waiting() == 0; }, 10000);
}

void tst_BusyClient::quickSteps_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<bool>("leave"); // the user goes back right after the steps

    QTest::newRow("on the page") << Trigger::None << false;
    QTest::newRow("page left") << Trigger::None << true;
    QTest::newRow("another server, page open") << Trigger::OtherServer << false;
    QTest::newRow("page left, another server") << Trigger::OtherServer << true;
    QTest::newRow("page left, lock at reconnect") << Trigger::LockAtReconnect << true;
}

// Leading digits tapped up four times in a row, each tap two writes, on a box
// that answers late: the writes wait their turn and reach the box one after
// the other, in order, so that it ends on what the page shows. When another
// box is found, or the lock closes the page at a reconnect, before they have
// all gone, the rest reaches neither box and the user is told why.
void tst_BusyClient::quickSteps()
{
    QFETCH(Trigger, trigger);
    QFETCH(bool, leave);

    Marovex window(m_boxes.options(false));
    QVERIFY(TwoBoxes::comeUp(window));
    ValuesPage page;
    QVERIFY(openValues(page));
    QVERIFY(page.root->setProperty("selectedValueID", 103)); // boat speed, chosen from the list
    QTRY_COMPARE(page.webApi.pending(), 0);
    QQuickItem *spin = page.find(QStringLiteral("leadingDigitsSpin"));
    QVERIFY(spin);
    QCOMPARE(spin->property("value").toInt(), 0);

    // The box answers late; before a trigger it holds its answers, so that
    // the trigger comes while the first write waits for its answer.
    if (trigger == Trigger::None)
        RpcFaults::set(m_sim, QStringLiteral("writeValueConfig"), RpcFaults::delay(700, -1));
    else
        holdHttp(true);
    m_boxes.clearCalls();
    for (int tap = 0; tap < 4; ++tap)
        clickQuickItem(page.widget, spin, 0.95);
    QCOMPARE(spin->property("value").toInt(), 4);
    QVERIFY(page.webApi.waiting() > 0);
    if (leave)
        QVERIFY(TwoBoxes::clickBack(window));

    QStringList all;
    for (int digits = 1; digits <= 4; ++digits)
        all << written("LeadingDigits", digits) << written("LeadingZero", true);

    if (trigger == Trigger::None) {
        QTRY_COMPARE_WITH_TIMEOUT(writeCalls(m_boxes, m_sim), all, 20000);
        const json changes = m_sim.get<json>(
            [](ServerBoxSim &sim) { return sim.valueEdit()->userChanges().value("103", json::object()); });
        QVERIFY2(changes.value("LeadingDigits", json()) == json(4), changes.dump().c_str());
        QTRY_COMPARE(page.webApi.pending(), 0);
        QCoreApplication::processEvents();
        QVERIFY(!TwoBoxes::refusalNotice(window));
        if (leave)
            QTRY_VERIFY(!page.root); // its steps ended, the page the user left goes
        else
            QCOMPARE(spin->property("value").toInt(), 4);
        return;
    }

    // The trigger while the box holds the answer to the first write.
    QTRY_COMPARE(writeCalls(m_boxes, m_sim), QStringList {all.constFirst()});
    QVERIFY(page.webApi.waiting() >= all.size() - 1);
    QVERIFY(m_boxes.fire(trigger, &window));
    holdHttp(false);
    QTRY_COMPARE_WITH_TIMEOUT(page.webApi.waiting(), 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(page.webApi.pending(), 0, 10000);
    QCOMPARE(writeCalls(m_boxes, m_sim), QStringList {all.constFirst()});
    QCOMPARE(writeCalls(m_boxes, m_other), QStringList());
    QTRY_VERIFY(TwoBoxes::refusalNotice(window));
    const QString notice = TwoBoxes::refusalNotice(window)->text();
    QVERIFY2(notice.startsWith(QLatin1String("Not all settings were stored")), qPrintable(notice));
    QVERIFY2(notice.contains(trigger == Trigger::OtherServer ? QLatin1String("another server box was found")
                                                              : QLatin1String("the settings lock closed the page")),
             qPrintable(notice));
    QTRY_VERIFY(!page.root);
}

// A value chosen while five requests are in flight: its read waits until a
// slot frees, then goes, and the page shows what it read.
void tst_BusyClient::userReadWaitsForASlot()
{
    Marovex window(m_boxes.options(false));
    QVERIFY(TwoBoxes::comeUp(window));
    ValuesPage page;
    QVERIFY(openValues(page));
    QTRY_COMPARE(page.find(QStringLiteral("groupList"))->property("count").toInt(), 6);
    clickQuickItem(page.widget, page.find(QStringLiteral("group_Performance")));
    QTRY_VERIFY(page.find(QStringLiteral("value_Boat Speed")));
    QTRY_COMPARE(page.webApi.pending(), 0);

    holdHttp(true);
    QQmlComponent component(page.widget->engine());
    component.setData(probeQml, QUrl(QStringLiteral("file:///probe.qml")));
    std::unique_ptr<QObject> probe(component.create());
    QVERIFY2(probe, qPrintable(component.errorString()));
    m_boxes.clearCalls();
    for (int sent = 0; sent < 5 && page.webApi.pending() < 5; ++sent) // the live poll may hold one
        QMetaObject::invokeMethod(probe.get(), "send", Q_ARG(QVariant, QStringLiteral("getSerialNumber")),
                                  Q_ARG(QVariant, QVariantMap()));
    QCOMPARE(page.webApi.pending(), 5);

    clickQuickItem(page.widget, page.find(QStringLiteral("value_Boat Speed")));
    QCOMPARE(page.webApi.waiting(), 1);
    const QStringList find {QStringLiteral("findValueByName")};
    QCOMPARE(m_boxes.calls(m_sim, find), QStringList());

    // The five answered: the read goes.
    holdHttp(false);
    QTRY_COMPARE_WITH_TIMEOUT(page.root->property("selectedValueID").toInt(), 103, 10000);
    QTRY_COMPARE(page.find(QStringLiteral("factoryName"))->property("text").toString(), QStringLiteral("Boat Speed"));
    QCOMPARE(m_boxes.calls(m_sim, find), QStringList {QStringLiteral(R"(findValueByName {"name":"Boat Speed"})")});
    QTRY_COMPARE(page.webApi.pending(), 0);
    QCoreApplication::processEvents();
    QVERIFY(!TwoBoxes::refusalNotice(window));
}

void tst_BusyClient::failedWriteTold_data()
{
    QTest::addColumn<RpcDispatcher::Fault>("fault");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("shown"); // the precision the page shows afterwards: what the box holds

    RpcDispatcher::Fault http;
    http.kind = RpcDispatcher::Fault::HttpStatus;
    http.httpStatus = 500;
    http.remaining = 1;
    QTest::newRow("error answer") << RpcFaults::errorObject(1)
                                  << QStringLiteral("Not stored: TrailingDigits (writeValueConfig). The server "
                                                    "answered with an error.")
                                  << 2;
    QTest::newRow("HTTP error") << http
                                << QStringLiteral("Not stored: TrailingDigits (writeValueConfig). The server "
                                                  "answered with HTTP error 500.")
                                << 2;
    RpcDispatcher::Fault garbled;
    garbled.kind = RpcDispatcher::Fault::NotJson;
    garbled.remaining = 1;
    QTest::newRow("answer no JSON") << garbled
                                    << QStringLiteral("Not confirmed: TrailingDigits (writeValueConfig). The server's "
                                                      "answer could not be read, and it may have stored it; check "
                                                      "the setting.")
                                    << 2;
    // The box stored it and answers too late.
    QTest::newRow("no answer in time") << RpcFaults::delay(4000)
                                       << QStringLiteral("Not confirmed: TrailingDigits (writeValueConfig). The "
                                                         "server did not answer in time and may have stored it; "
                                                         "check the setting.")
                                       << 1;
}

// The precision stepped down (from 2 to 1) as a user does, on a box that
// fails the write: the user is told once, in the window's notice, and the
// page shows what the box holds.
void tst_BusyClient::failedWriteTold()
{
    QFETCH(RpcDispatcher::Fault, fault);
    QFETCH(QString, notice);
    QFETCH(int, shown);

    Marovex window(m_boxes.options(false));
    QVERIFY(TwoBoxes::comeUp(window));
    ValuesPage page;
    QVERIFY(openValues(page));
    QVERIFY(page.root->setProperty("selectedValueID", 103));
    QQuickItem *spin = page.find(QStringLiteral("precisionSpin"));
    QTRY_COMPARE(spin->property("value").toInt(), 2);
    QTRY_COMPARE(page.webApi.pending(), 0);

    RpcFaults::set(m_sim, QStringLiteral("writeValueConfig"), fault);
    clickQuickItem(page.widget, spin, 0.05);
    QCOMPARE(spin->property("value").toInt(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(TwoBoxes::refusalNotice(window), 10000);
    QCOMPARE(TwoBoxes::refusalNotice(window)->text(), notice);
    QTRY_COMPARE_WITH_TIMEOUT(spin->property("value").toInt(), shown, 10000);
    QTRY_COMPARE(page.webApi.pending(), 0);
    QCOMPARE(page.webApi.waiting(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(noticesShown(), 1);
    QCOMPARE(TwoBoxes::refusalNotice(window)->text(), notice);
    const json stored = m_sim.get<json>([](ServerBoxSim &sim) {
        return sim.valueEdit()->userChanges().value("103", json::object()).value("TrailingDigits", json(2));
    });
    QVERIFY2(stored == json(shown), stored.dump().c_str());
}

MAROVEX_TEST_MAIN(tst_BusyClient)
#include "tst_busyclient.moc"
