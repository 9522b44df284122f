/*
 * Tests the main dashboard page (DashBoard.qml) in a QQuickWidget against a simulated server box
 * that runs in its own thread. Each test writes boat values, events or files into the simulator
 * through m_sim.run, then waits with QTRY_ macros until the QML items, found by objectName, show
 * the result once the page has polled the box. calls() reads back the RPC calls the simulator's
 * dispatcher recorded, so tests can check what the page sent. One view, engine and simulator serve
 * every test in declared order, so values a test leaves behind stay set for the tests that follow
 * it.
 */
#include "marovextestmain.h"
#include "boatstate.h"
#include "configlink.h"
#include "configmanager.h"
#include "eventlogservice.h"
#include "globalstate.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "mediaservice.h"
#include "qtobjecttracker.h"
#include "quickitems.h"
#include "rpcdispatcher.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "tileservice.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <memory>

using nlohmann::json;

// The main dashboard in an engine as the window sets it up, against the
// simulated server box.
class tst_Dashboard : public QObject
{
    Q_OBJECT
private slots:
    // Sets up the shared world once: settings, ports, resources and QML types come before the
    // simulator starts and the page loads, because the page reads them while loading.
    void initTestCase();
    void cleanupTestCase();

    // Expects the built-in value IDs, which only hold because initTestCase cleared the settings
    // before the page loaded.
    void defaultCells();
    void pickCell();
    void statusCells();
    void tripButton();
    void eventsNewestFirst();
    void addButtonNeedsGpsTime();
    void submit_data();
    void submit();
    void missingBoatPicture();
    void windHistories();
    void chartTrack();
    void chartMarks();
    void chartTracking();
    void compassModes_data();
    void compassModes();
    void tilesFromTheBox();

private:
    // Looked up on every call rather than cached, so a null result shows up at the QVERIFY in each
    // test.
    QQuickItem *chart() const { return find(QStringLiteral("chart")); }
    QVariantList track() const { return chart()->property("track").toList(); }
    // Sets latitude (119) and longitude (120) in a single simulator run, so the page never polls
    // one without the other.
    void setPosition(double latitude, double longitude);

    QQuickItem *find(const QString &name) const;
    // Collects, in the simulator's thread, the recorded calls whose method name matches, and
    // returns them as a copy.
    QVector<RpcDispatcher::Call> calls(const QString &method);

    SimThread m_sim;
    std::unique_ptr<ConfigManager> m_link;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWidget> m_view;
};

namespace {

QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    return findQuickItem(item, name);
}

} // namespace

void tst_Dashboard::initTestCase()
{
    // Tracking starts before any QML object exists, so the QGeoTiledMapReply count in
    // tilesFromTheBox includes every reply the maps create.
    QtObjectTracker::follow();
    // QStandardPaths test mode sends the cache location used in tilesFromTheBox to a test
    // directory.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_dashboard"));
    // The organisation and application names set just above choose which store QSettings() clears
    // here, so every run starts from defaults.
    QSettings().clear();
    // "off" makes the shared view's chart show no tiles; chartTrack checks tileMode against it,
    // and tilesFromTheBox changes it only around loading its own view.
    QSettings().setValue(QStringLiteral("Map/TileServer"), QStringLiteral("off"));
    TestServerBox::useTestPorts();
    initMarovexShellResources();
    registerMarovexQmlTypes();

    QVERIFY(m_sim.start(TestAddress::host(TestAddress::DashboardBox), TestServerBox::options()));
    // Fills m_link with the configuration link to the same box host the simulator was started on.
    QVERIFY(connectConfigLink(m_link, TestAddress::host(TestAddress::DashboardBox)));

    m_engine = std::make_unique<QQmlEngine>();
    // The view uses the shared engine, and tilesFromTheBox builds a second view on it, so the
    // engine must outlive both.
    m_view = std::make_unique<QQuickWidget>(m_engine.get(), nullptr);
    m_view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_view->resize(1400, 900);
    m_view->setSource(QUrl(QStringLiteral("qrc:/DashBoard.qml")));
    // Prints the QML errors before the QCOMPARE below fails, because otherwise the failure would
    // not show why loading went wrong.
    if (m_view->status() != QQuickWidget::Ready)
        qWarning() << m_view->errors();
    QCOMPARE(m_view->status(), QQuickWidget::Ready);
    m_view->show();
    // Mouse events and framebuffer grabs in later tests only land once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QVERIFY(QMetaObject::invokeMethod(m_view->rootObject(), "reloadConfig"));
}

void tst_Dashboard::cleanupTestCase()
{
    // Tracking stops first, then the view goes before the engine it uses, and the config link goes
    // last.
    QtObjectTracker::stop();
    m_view.reset();
    m_engine.reset();
    m_link.reset();
}

QQuickItem *tst_Dashboard::find(const QString &name) const
{
    return findItem(m_view->rootObject(), name);
}

QVector<RpcDispatcher::Call> tst_Dashboard::calls(const QString &method)
{
    // m_sim.get runs the lambda in the simulator's thread and hands its result back; method is
    // captured by value for that reason.
    return m_sim.get<QVector<RpcDispatcher::Call>>([method](ServerBoxSim &sim) {
        QVector<RpcDispatcher::Call> found;
        for (const auto &call : sim.rpc()->dispatcher()->calls()) {
            if (call.method == method)
                found.append(call);
        }
        return found;
    });
}

void tst_Dashboard::defaultCells()
{
    // One value ID per cell, in order: dataCell1 expects 103, dataCell2 expects 115, and so on up
    // to dataCell6 with 105.
    const int defaults[] = {103, 115, 112, 101, 104, 105};
    for (int i = 0; i < 6; ++i) {
        QQuickItem *cell = find(QStringLiteral("dataCell%1").arg(i + 1));
        QVERIFY(cell);
        QCOMPARE(cell->property("valueId").toInt(), defaults[i]);
    }
}

void tst_Dashboard::pickCell()
{
    // The picker lists the values that have arrived: wait for 103 (slow
    // builds poll late).
    QQmlComponent watch(m_engine.get());
    // A small QML object is compiled on the shared engine only to watch whether value 103 is in
    // DataManager.activeValueIds; the file URL just gives it a base.
    watch.setData("import QtQuick 2.15\nimport \"qrc:/\"\n"
                  "QtObject { readonly property bool arrived: DataManager.activeValueIds[\"103\"] === true }",
                  QUrl(QStringLiteral("file:///arrived.qml")));
    std::unique_ptr<QObject> arrived(watch.create());
    QVERIFY2(arrived, qPrintable(watch.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(arrived->property("arrived").toBool(), 30000);
    QQuickItem *cell = find(QStringLiteral("dataCell2"));
    QVERIFY(cell);
    // Scene coordinates match the widget's, because the root object is sized to the view.
    const QPoint centre = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2)).toPoint();
    // The press comes first, the test waits until the loader has an item, and only then releases,
    // so the picker is already open while the button is held.
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre);
    QObject *loader = m_view->rootObject()->findChild<QObject *>(QStringLiteral("valueSelectLoader"));
    QVERIFY(loader);
    QTRY_VERIFY(loader->property("item").value<QQuickItem *>());
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre);
    auto *dialog = loader->property("item").value<QQuickItem *>();
    // valueIndex 2 ties the picker to dataCell2, so the choice below goes to that cell.
    QCOMPARE(dialog->property("valueIndex").toInt(), 2);
    QTRY_VERIFY(findItem(dialog, QStringLiteral("value_103")));
    QVERIFY(QMetaObject::invokeMethod(findItem(dialog, QStringLiteral("value_103")), "clicked"));
    QTRY_COMPARE(cell->property("valueId").toInt(), 103);
    // The choice is stored under the key valueID2, which persists for later loads.
    QCOMPARE(QSettings().value(QStringLiteral("valueID2")).toInt(), 103);
}

void tst_Dashboard::statusCells()
{
    // 1852 m per nautical mile times 12.5 gives 23150 for value 109.
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(109, 1852.0 * 12.5); });
    QQuickItem *values = find(QStringLiteral("dashBoard"));
    QVERIFY(values);
    // Distance over water: the status cell with value 109 shows the box's value.
    QTRY_VERIFY([this] {
        const auto all = m_view->rootObject()->findChildren<QQuickItem *>(QStringLiteral("statusValue"));
        for (QQuickItem *item : all) {
            if (item->property("valueId").toInt() == 109)
                return !item->property("displayText").toString().startsWith(QLatin1String("- -"));
        }
        return false;
    }());
}

void tst_Dashboard::tripButton()
{
    QQuickItem *button = find(QStringLiteral("tripButton"));
    QVERIFY(button);
    // A non-empty PIN hides the trip button and an empty one shows it again; the empty PIN is left
    // set for later tests.
    GlobalState::instance()->setPin(QStringLiteral("1234"));
    QVERIFY(!button->isVisible());
    GlobalState::instance()->setPin(QString());
    QVERIFY(button->isVisible());

    // With value 1339 at zero the button reads "No Trip" and is disabled.
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(1339, 0.0); });
    QTRY_COMPARE(button->property("text").toString(), QStringLiteral("No Trip"));
    QVERIFY(!button->isEnabled());

    // Setting all four trip values to 100 turns the button into "Reset Trip".
    m_sim.run([](ServerBoxSim &sim) {
        for (int id : {1339, 1340, 1343, 109})
            sim.boat()->setValue(id, 100.0);
    });
    QTRY_COMPARE(button->property("text").toString(), QStringLiteral("Reset Trip"));
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
    QObject *dialog = m_view->rootObject()->findChild<QObject *>(QStringLiteral("tripDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("opened").toBool());
    QQuickItem *yes = find(QStringLiteral("tripYes"));
    // Searches the dialog itself as a fallback, for when the button cannot be reached from the
    // root item.
    if (!yes)
        yes = dialog->findChild<QQuickItem *>(QStringLiteral("tripYes"));
    QVERIFY(yes);
    QVERIFY(QMetaObject::invokeMethod(yes, "clicked"));
    // Confirming must send exactly one resetTripLog call.
    QTRY_COMPARE(calls(QStringLiteral("resetTripLog")).size(), 1);
    // Reads the four trip values back in the simulator's thread; after the reset each must be 0.
    const auto trip = m_sim.get<QVariantList>([](ServerBoxSim &sim) {
        QVariantList values;
        for (int id : {1339, 1340, 1343, 109})
            values << sim.boat()->value(id).value;
        return values;
    });
    for (const QVariant &v : trip)
        QCOMPARE(v.toDouble(), 0.0);
}

void tst_Dashboard::eventsNewestFirst()
{
    // Two events at epoch seconds 1000 and 2000; the later one must come first in the list.
    m_sim.run([](ServerBoxSim &sim) {
        sim.eventLog()->clear();
        sim.eventLog()->addEvent(1000, QStringLiteral("abc\ndef"), QString());
        sim.eventLog()->addEvent(2000, QStringLiteral("<b>bold</b>"), QStringLiteral("Crew"));
    });
    QVERIFY(QMetaObject::invokeMethod(m_view->rootObject(), "reloadEvents"));
    QObject *model = m_view->rootObject()->property("eventModel").value<QObject *>();
    QVERIFY(model);
    QTRY_COMPARE(model->property("count").toInt(), 2);
    QQuickItem *first = find(QStringLiteral("eventRow0"));
    QQuickItem *second = find(QStringLiteral("eventRow1"));
    // Row delegates can appear after the model count changes, so the rows are searched for again
    // once both exist.
    QTRY_VERIFY(find(QStringLiteral("eventRow0")) && find(QStringLiteral("eventRow1")));
    first = find(QStringLiteral("eventRow0"));
    second = find(QStringLiteral("eventRow1"));
    // Row 0 is the event at 2000; its markup text and "Crew" are shown unchanged.
    QVERIFY(first->property("rowText").toString().endsWith(QLatin1String(" <b>bold</b>")));
    QCOMPARE(first->property("whoText").toString(), QStringLiteral("Crew"));
    // The older event's two-line text is cut to its first line plus "...", and its empty author is
    // shown as "-".
    QVERIFY(second->property("rowText").toString().endsWith(QLatin1String(" abc...")));
    QCOMPARE(second->property("whoText").toString(), QStringLiteral("-"));
    // The expected prefix formats epoch second 2000 in local time, as yy/MM/dd HH:mm:ss.
    const QString expected
        = QDateTime::fromSecsSinceEpoch(2000).toString(QStringLiteral("yy/MM/dd HH:mm:ss"));
    QVERIFY(first->property("rowText").toString().startsWith(expected));
}

void tst_Dashboard::addButtonNeedsGpsTime()
{
    QQuickItem *add = find(QStringLiteral("addEventButton"));
    QVERIFY(add);
    m_sim.run([](ServerBoxSim &sim) {
        // With 124 and 121 set the add button shows; turning 121 into NaN hides it again.
        sim.boat()->setValue(124, 20000.0);
        sim.boat()->setValue(121, 3600.0);
    });
    QTRY_VERIFY(add->isVisible());
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(121, QVariant(qQNaN())); });
    QTRY_VERIFY(!add->isVisible());
}

void tst_Dashboard::submit_data()
{
    QTest::addColumn<QString>("text");
    // An empty "stored" means the row expects no createEvent call at all.
    QTest::addColumn<QString>("stored"); // empty: nothing sent

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blanks only") << QStringLiteral("   ") << QString();
    QTest::newRow("trimmed") << QStringLiteral("  Reef in \n") << QStringLiteral("Reef in");
}

void tst_Dashboard::submit()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    m_sim.run([](ServerBoxSim &sim) {
        sim.eventLog()->clear();
        // Clearing the recorded calls makes the counts below cover this row only.
        sim.rpc()->dispatcher()->clearCalls();
    });
    QObject *popup = m_view->rootObject()->findChild<QObject *>(QStringLiteral("eventPopup"));
    QVERIFY(popup);
    QVERIFY(QMetaObject::invokeMethod(popup, "open"));
    QTRY_VERIFY(popup->property("opened").toBool());
    QObject *input = popup->findChild<QObject *>(QStringLiteral("eventText"));
    QQuickItem *submit = popup->findChild<QQuickItem *>(QStringLiteral("submitButton"));
    QVERIFY(input && submit);
    // Sets the text straight on the input, without key events.
    input->setProperty("text", text);
    QVERIFY(QMetaObject::invokeMethod(submit, "clicked"));
    QTRY_VERIFY(!popup->property("visible").toBool());
    // The input is cleared after every submit, whether anything was sent or not.
    QCOMPARE(input->property("text").toString(), QString());
    if (stored.isEmpty()) {
        // A request sent would reach the box while the next one does.
        QVERIFY(QMetaObject::invokeMethod(m_view->rootObject(), "reloadEvents"));
        QTRY_VERIFY(!calls(QStringLiteral("getEvent")).isEmpty());
        QCOMPARE(calls(QStringLiteral("createEvent")).size(), 0);
        return;
    }
    // Waits until the simulator's event log holds exactly one event.
    QTRY_COMPARE(m_sim.get<int>([](ServerBoxSim &sim) { return sim.eventLog()->count(); }), 1);
    const json event = m_sim.get<json>([](ServerBoxSim &sim) { return sim.eventLog()->event(0); });
    QCOMPARE(QString::fromStdString(event["text"].get<std::string>()), stored);
    // Sent events carry the author "Marovex", type "debug" and a data.time of the form HH:mm:ss.
    QCOMPARE(event["who"].get<std::string>(), std::string("Marovex"));
    const auto sent = calls(QStringLiteral("createEvent"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].params["type"].get<std::string>(), std::string("debug"));
    const QString time = QString::fromStdString(sent[0].params["data"]["time"].get<std::string>());
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(time).hasMatch(), qPrintable(time));
}

void tst_Dashboard::missingBoatPicture()
{
    // With boat.png removed from the box's media, reloading the config makes the picture fall back
    // to the built-in logo.
    m_sim.run([](ServerBoxSim &sim) { sim.media()->removeFile(QStringLiteral("boat.png")); });
    QVERIFY(QMetaObject::invokeMethod(m_view->rootObject(), "reloadConfig"));
    QQuickItem *image = find(QStringLiteral("boatImage"));
    QVERIFY(image);
    QTRY_COMPARE(image->property("source").toUrl(), QUrl(QStringLiteral("qrc:/images/DefaultLogo.png")));
}

void tst_Dashboard::windHistories()
{
    // The box's history of true wind speed arrives at once: more samples
    // than the live value's one a second.
    QQuickItem *tws = find(QStringLiteral("twsGraph"));
    QVERIFY(tws);
    QTRY_VERIFY_WITH_TIMEOUT(tws->property("graphPoints").toList().size() > 10, 10000);
    // The history is capped at one point per pixel row of the canvas, so the point count may not
    // exceed its height.
    const int rows = tws->findChild<QQuickItem *>(QStringLiteral("historyCanvas"))->height();
    QVERIFY(tws->property("graphPoints").toList().size() <= rows);
}

void tst_Dashboard::setPosition(double latitude, double longitude)
{
    m_sim.run([latitude, longitude](ServerBoxSim &sim) {
        sim.boat()->setValue(119, latitude);
        sim.boat()->setValue(120, longitude);
    });
}

void tst_Dashboard::chartTrack()
{
    QVERIFY(chart());
    QCOMPARE(chart()->property("tileMode").toString(), QStringLiteral("off"));
    setPosition(54.0, 10.0);
    QTRY_VERIFY(!track().isEmpty());
    // The newest track point must carry the latitude just set.
    QTRY_COMPARE(track().last().toMap().value(QStringLiteral("latitude")).toDouble(), 54.0);
    // The chart follows the boat and its scale is that of the boat's latitude.
    QTRY_COMPARE(qRound(chart()->property("myLatitude").toDouble() * 1000), 54000);
    QCOMPARE(chart()->property("scaleText").toString(), QStringLiteral(" 1.2 nm"));

    // 50 m further the track grows; 150 m further it starts anew.
    const int before = track().size();
    // One degree of latitude is taken as 111194.93 m, so 50/111194.93 moves the boat 50 m north;
    // the next step to 200 m is 150 m from the previous point.
    setPosition(54.0 + 50.0 / 111194.93, 10.0);
    QTRY_COMPARE(track().size(), before + 1);
    setPosition(54.0 + 200.0 / 111194.93, 10.0);
    QTRY_COMPARE(track().size(), 1);

    // Without a fix (no latitude) nothing moves and nothing is added.
    m_sim.run([](ServerBoxSim &sim) { sim.boat()->setValue(119, QVariant(qQNaN())); });
    // Waits for more than two further getLiveData polls, so the page has surely seen the NaN
    // latitude before the track is checked.
    const int calls = this->calls(QStringLiteral("getLiveData")).size();
    QTRY_VERIFY(this->calls(QStringLiteral("getLiveData")).size() > calls + 2);
    QCOMPARE(track().size(), 1);
    // Leaves the boat at 54.3187, 10.1408, near the man-overboard position that chartMarks sets.
    setPosition(54.3187, 10.1408);
}

void tst_Dashboard::chartMarks()
{
    QQuickItem *mob = find(QStringLiteral("mobMark"));
    QQuickItem *barb = find(QStringLiteral("windBarb"));
    QVERIFY(mob);
    QVERIFY(barb);
    QVERIFY(!mob->isVisible());
    m_sim.run([](ServerBoxSim &sim) {
        // 1360 and 1361 give the mark's latitude and longitude, and 112 the true wind speed.
        sim.boat()->setValue(1360, 54.3190);
        sim.boat()->setValue(1361, 10.1400);
        sim.boat()->setValue(112, 12.0);
    });
    QTRY_VERIFY(mob->isVisible());
    const double resolution = chart()->property("resolution").toDouble();
    // The radius follows the chart's resolution but never drops below 4; a resolution of 2 gives
    // 8.
    QCOMPARE(mob->property("radius").toDouble(), qMax(4 * resolution, 4.0));
    // True wind speed 12 as delivered: the stem and one full flag.
    const auto flags = [barb] {
        QStringList drawn;
        for (const QVariant &flag : barb->property("flags").toList())
            drawn << QString::number(flag.toMap().value(QStringLiteral("y1")).toDouble());
        return drawn;
    };
    QTRY_COMPARE(flags(), QStringList {QStringLiteral("15")});
    m_sim.run([](ServerBoxSim &sim) {
        // A latitude of 0 hides the mark, and a wind of 0.8 leaves the barb with no flags at all
        // (null).
        sim.boat()->setValue(1360, 0.0);
        sim.boat()->setValue(112, 0.8);
    });
    QTRY_VERIFY(!mob->isVisible());
    QTRY_VERIFY(barb->property("flags").isNull());
}

void tst_Dashboard::chartTracking()
{
    LogCapture log;
    // Tracking is switched off first, so a tap on the ship must switch it back on.
    chart()->setProperty("trackingMode", false);
    QQuickItem *ship = find(QStringLiteral("shipMarker"));
    QVERIFY(ship);
    QTRY_VERIFY(ship->isVisible() && ship->width() > 0);
    // The boat may still move on the chart as positions come in: tap where
    // it is now until the tap lands.
    const auto tapShip = [this, ship] {
        const QPoint centre = ship->mapToScene(QPointF(ship->width() / 2, ship->height() / 2)).toPoint();
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre);
        return chart()->property("trackingMode").toBool();
    };
    QTRY_VERIFY_WITH_TIMEOUT(tapShip(), 20000);
    QVERIFY(log.contains(QStringLiteral("Mouse clicked on SHIP")));
}

void tst_Dashboard::compassModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QPointF>("tip"); // where the wind pointer's head lies, in design units
    // Heading 90 and wind from 90: dead ahead with the ship up, east with north up.
    QTest::newRow("ShipUp") << QStringLiteral("ShipUp") << QPointF(0, -155);
    QTest::newRow("NorthUp") << QStringLiteral("NorthUp") << QPointF(155, 0);
}

void tst_Dashboard::compassModes()
{
    QFETCH(QString, mode);
    QFETCH(QPointF, tip);
    QQuickItem *compass = find(QStringLiteral("compass"));
    QVERIFY(compass);
    m_sim.run([](ServerBoxSim &sim) {
        // Heading (101) and true wind direction (115) both become 90.
        sim.boat()->setValue(101, 90.0);
        sim.boat()->setValue(115, 90.0);
    });
    QTRY_COMPARE(compass->property("myHeading").toDouble(), 90.0);
    QTRY_COMPARE(compass->property("myCurTWD").toDouble(), 90.0);
    compass->setProperty("shipOrientation", mode);
    // The compass is drawn in 360 by 365 design units, scaled to fit; for a 720 by 730 item the
    // scale is 2, so the NorthUp tip (155, 0) lies 310 px right of the origin.
    const double scale = qMin(compass->width() / 360.0, compass->height() / 365.0);
    // The origin lies 10 px below the item's centre, and that offset is not scaled.
    const QPointF origin(compass->width() / 2, compass->height() / 2 + 10);
    const QPoint pixel = compass->mapToScene(origin + tip * scale).toPoint();
    // Retries until the pointer is drawn red at the tip; the message names the colour found.
    QTRY_VERIFY2(m_view->grabFramebuffer().pixelColor(pixel) == QColor(Qt::red),
                 qPrintable(m_view->grabFramebuffer().pixelColor(pixel).name()));
}

// The chart of a dashboard, as the program shows it, with its tiles from the
// box.
void tst_Dashboard::tilesFromTheBox()
{
    // Tiles already in the program's cache are not asked for again.
    QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tiles"))
        .removeRecursively();
    // The tile server setting is only read while the page loads, so it is set just for this view
    // and turned back to "off" right after.
    QSettings().setValue(QStringLiteral("Map/TileServer"),
                         TestServerBox::httpOrigin(TestAddress::DashboardBox) + QStringLiteral("/tiles/"));
    LogCapture log;
    // A second, local view on the shared engine; it is destroyed when the test returns.
    QQuickWidget view(m_engine.get(), nullptr);
    view.setResizeMode(QQuickWidget::SizeRootObjectToView);
    view.resize(1000, 700);
    view.setSource(QUrl(QStringLiteral("qrc:/DashBoard.qml")));
    QCOMPARE(view.status(), QQuickWidget::Ready);
    QSettings().setValue(QStringLiteral("Map/TileServer"), QStringLiteral("off"));
    auto *chart = findItem(view.rootObject(), QStringLiteral("chart"));
    QVERIFY(chart);
    QCOMPARE(chart->property("tileMode").toString(), QStringLiteral("custom"));
    view.show();
    // The chart asks the box for the tiles of its start zoom.
    const auto requests = [this] {
        return m_sim.get<QStringList>([](ServerBoxSim &sim) { return sim.tiles()->requests(); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(!requests().isEmpty(), 10000);
    // The first tile request must be for zoom level 12.
    QVERIFY2(requests().first().startsWith(QLatin1String("12/")), qPrintable(requests().first()));
    // A tile host on this machine needs no copyright notice.
    QObject *map = chart->property("map").value<QObject *>();
    QVERIFY(map);
    QCOMPARE(map->property("copyrightsVisible").toBool(), false);
    // The map shows the tiles it fetched, the grid's lines over them: inside
    // the grid's cells (40 px, lines on 0 and 20) the sea's colour.
    const QColor sea(QStringLiteral("#aad3df"));
    const auto shownAt = [&view, chart](const QPoint &inMap) {
        // Shifts each probe 1 px into the map.
        const QPoint pixel = chart->mapToScene(QPointF(inMap + QPoint(1, 1))).toPoint();
        return view.grabFramebuffer().pixelColor(pixel);
    };
    const auto isSea = [&sea](const QColor &shown) {
        // Allows up to 2 per colour channel of difference from the sea colour.
        return qAbs(shown.red() - sea.red()) <= 2 && qAbs(shown.green() - sea.green()) <= 2
            && qAbs(shown.blue() - sea.blue()) <= 2;
    };
    // Each point is 11 mod 40 in both axes; with the 1 px shift it lands at 12, between the grid
    // lines at 0 and 20.
    for (const QPoint inMap : {QPoint(11, 11), QPoint(91, 51), QPoint(611, 11), QPoint(11, 291)})
        QTRY_VERIFY2_WITH_TIMEOUT(isSea(shownAt(inMap)), qPrintable(shownAt(inMap).name()), 10000);
    // The map came up in its window without complaint.
    QVERIFY2(log.startingWith(QStringLiteral("QObject::connect(")).isEmpty(),
             qPrintable(log.startingWith(QStringLiteral("QObject::connect(")).join('\n')));
    // Qt Location never frees the replies of tiles still on their way when
    // the map goes: let every tile asked for arrive first.
    QTRY_COMPARE_WITH_TIMEOUT(QtObjectTracker::count("QGeoTiledMapReply"), 0, 10000);
}

// The test main for tst_Dashboard.
MAROVEX_TEST_MAIN(tst_Dashboard)
#include "tst_dashboard.moc"
