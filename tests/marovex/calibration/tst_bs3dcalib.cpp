/*
 * Tests the QML boatspeed 3-D correction table page on top of CorrectionTableTest, whose helpers
 * start the simulated box (startBox, resetBox), open pages and record, fail, delay or hold
 * requests. init resets the box and fixes its clock at m_now, so the "changed" stamp of a written
 * point is known in advance. Each test seeds the BS points with setPoints, then opens the page and
 * waits until its link reports loaded. It drives the page by mouse clicks at item positions or by
 * invoking the root item's QML functions. It then compares the list rows, the plot's properties,
 * the recorded RPC calls and the points the box holds, reading call counts only after settled.
 */
#include "marovextestmain.h"
#include "boatstate.h"
#include "configmanager.h"
#include "correctiontabletest.h"
#include "httpservice.h"
#include "jsoncompare.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "menumanager.h"
#include "quickitems.h"
#include "rpcdispatcher.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QAbstractItemModel>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

using nlohmann::json;

// The boatspeed 3-D correction table page as a boatspeed panel opens it,
// against the simulated server box over HTTP: the list and the surface after
// a load, sorting, the popup's writes and what the box stores, the proposed
// point from speed over ground, and replies that come late, stale or not at
// all.
class tst_BS3DCalib : public CorrectionTableTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void loadsAndRanges_data();
    void loadsAndRanges();
    void pointsThatAreNoNumbersSkipped();
    void headerSorting();
    void addPoint_data();
    void addPoint();
    void updateMovesThePoint();
    void deleteAsLoaded();
    void proposedPoint();
    void staleLoadIgnored();
    void pageLeftWhileAnAnswerIsHeld();
    void failedWrite();

private:
    bool open();
    QQuickItem *root() const { return m_view ? m_view->rootObject() : nullptr; }
    QObject *link() const { return root()->property("link").value<QObject *>(); }
    QQuickItem *item(const QString &name) const { return findQuickItem(m_view, name); }
    QQuickItem *popupItem(const QString &name) const;
    bool popupOpen() const;
    QStringList rows() const;
    void setPoints(const json &points);
    json points();
    bool settled();
    void fillPopup(const QString &x, const QString &y, const QString &z);

    // Seconds since the epoch; a point the box stores in a test gets exactly this "changed" value.
    qint64 m_now = 1700000000;
};

void tst_BS3DCalib::initTestCase()
{
    QVERIFY(startBox(TestAddress::host(TestAddress::BoatspeedTable), QStringLiteral("tst_bs3dcalib")));
}

void tst_BS3DCalib::init()
{
    resetBox();
    const qint64 now = m_now;
    // The time is copied into the lambdas because they run inside the simulator.
    m_sim.run([now](ServerBoxSim &sim) { sim.rpc()->setClock([now] { return now; }); });
}

void tst_BS3DCalib::cleanup()
{
    closePages();
}

void tst_BS3DCalib::cleanupTestCase()
{
    // The fixed clock set in init is cleared before the box stops.
    m_sim.run([](ServerBoxSim &sim) { sim.rpc()->setClock({}); });
    stopBox();
}

bool tst_BS3DCalib::open()
{
    // Returns true only when the page opened and its link reported loaded within 5000 ms; calling
    // it again on an open page reloads from the box, which addPoint uses.
    return openPage(QStringLiteral("calibration/BS3DCalib.qml"))
           && QTest::qWaitFor([this] { return link()->property("loaded").toBool(); }, 5000);
}

QQuickItem *tst_BS3DCalib::popupItem(const QString &name) const
{
    // Popup fields are searched under the popup's contentItem; with no popup or no content the
    // result is null.
    auto *popup = root()->property("popup").value<QObject *>();
    auto *content = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
    return content ? findQuickItem(content, name) : nullptr;
}

bool tst_BS3DCalib::popupOpen() const
{
    auto *popup = root()->property("popup").value<QObject *>();
    return popup && popup->property("opened").toBool();
}

// A role's value in a row of a list model.
static QVariant modelData(QObject *object, int row, const QByteArray &role)
{
    auto *model = qobject_cast<QAbstractItemModel *>(object);
    if (!model)
        return {};
    // An unknown role maps to -1 and a non-model object returns early; both give an invalid
    // QVariant, which reads as an empty string or 0.
    return model->data(model->index(row, 0), model->roleNames().key(role, -1));
}

// Each row as "x|y|z|changed".
QStringList tst_BS3DCalib::rows() const
{
    QStringList result;
    QObject *list = item(QStringLiteral("pointList"));
    auto *model = list ? list->property("model").value<QObject *>() : nullptr;
    // The sentinel is one entry, so a missing list can never pass as an empty table: for the
    // "empty table" row, a size of 1 fails against the expected 0.
    if (!model)
        return {QStringLiteral("<no list>")};
    const int count = model->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        // Roles xx, yy and zz carry boat speed, heel and correction; tt carries the entry time as
        // text.
        result << QStringList {modelData(model, i, "xx").toString(), modelData(model, i, "yy").toString(),
                               modelData(model, i, "zz").toString(), modelData(model, i, "tt").toString()}
                      .join(QLatin1Char('|'));
    }
    return result;
}

void tst_BS3DCalib::setPoints(const json &points)
{
    // The points are copied into the lambda, which runs inside the simulator.
    m_sim.run([=](ServerBoxSim &sim) { sim.rpc()->config()["correctionPoints"]["BS"] = points; });
}

json tst_BS3DCalib::points()
{
    return m_sim.get<json>([](ServerBoxSim &sim) { return sim.rpc()->config()["correctionPoints"]["BS"]; });
}

bool tst_BS3DCalib::settled()
{
    // Waits until the API is idle and the link's writing flag is false, so a commit's writes and
    // the reload after it are complete.
    return apiIdle([this] { return !link()->property("writing").toBool(); });
}

void tst_BS3DCalib::fillPopup(const QString &x, const QString &y, const QString &z)
{
    // QVERIFY here leaves only this helper; the failure is still recorded for the test.
    const QStringList names {QStringLiteral("inputX"), QStringLiteral("inputY"), QStringLiteral("inputZ")};
    const QStringList texts {x, y, z};
    for (int i = 0; i < 3; ++i) {
        QQuickItem *input = popupItem(names[i]);
        QVERIFY(input);
        input->setProperty("text", texts[i]);
    }
}

void tst_BS3DCalib::loadsAndRanges_data()
{
    QTest::addColumn<QString>("points");
    // Ranges are read from the plot as sample x min and max, then sample z min and max. The z
    // range is the heel range.
    QTest::addColumn<QVector<double>>("ranges"); // x min, x max, z min, z max

    // With no points, x spans 0..0 and heel keeps its default -15..15. A maximum speed of 6 gives
    // x max 6, while 12.3 is raised to 13. Heel -22 lowers the z min below -15, and heels inside
    // ±15 leave the range unchanged.
    QTest::newRow("empty table") << "[]" << QVector<double> {0, 0, -15, 15};
    QTest::newRow("heel 5 to 10") << R"([{"x": 4, "y": 5, "z": 0.1}, {"x": 6, "y": 10, "z": 0.2},
                                          {"x": 6, "y": 5, "z": 0.3}])"
                                  << QVector<double> {0, 6, -15, 15};
    QTest::newRow("12.3 kn, heel -22") << R"([{"x": 12.3, "y": -22, "z": 0.1}, {"x": 3, "y": 4, "z": -0.2}])"
                                       << QVector<double> {0, 13, -22, 15};
}

void tst_BS3DCalib::loadsAndRanges()
{
    QFETCH(QString, points);
    QFETCH(QVector<double>, ranges);
    const json stored = json::parse(points.toStdString());
    setPoints(stored);
    QVERIFY(open());
    QTRY_COMPARE(rows().size(), int(stored.size()));
    QQuickItem *plot = item(QStringLiteral("plot"));
    QVERIFY(plot);
    QCOMPARE(plot->property("sampleXMin").toDouble(), ranges[0]);
    QCOMPARE(plot->property("sampleXMax").toDouble(), ranges[1]);
    QCOMPARE(plot->property("sampleZMin").toDouble(), ranges[2]);
    QCOMPARE(plot->property("sampleZMax").toDouble(), ranges[3]);
    // Every sample of the surface must be a finite number, even for an empty table.
    auto *samples = plot->property("samples").value<QObject *>();
    QVERIFY(samples);
    const int count = samples->property("count").toInt();
    QVERIFY(count > 0);
    for (int i = 0; i < count; ++i) {
        for (const char *role : {"xx", "yy", "zz"})
            QVERIFY2(std::isfinite(modelData(samples, i, role).toDouble()), role);
        // An empty table yields samples at speed 0 and heel 0.
        if (stored.empty()) {
            QCOMPARE(modelData(samples, i, "xx").toDouble(), 0.0);
            QCOMPARE(modelData(samples, i, "yy").toDouble(), 0.0);
        }
    }
    // Opening loads once, asking for type BS.
    QCOMPARE(calls(QStringLiteral("getCorrectionPoints")).size(), 1);
    QCOMPARE(calls(QStringLiteral("getCorrectionPoints")).first().params, json::parse(R"({"type": "BS"})"));
}

void tst_BS3DCalib::pointsThatAreNoNumbersSkipped()
{
    // Only the first point has numbers for x, y and z. The string "6", the missing heel and the
    // null correction each drop a point, so the log counts 3 points skipped.
    setPoints(json::parse(R"([{"x": 4, "y": 5, "z": 0.1}, {"x": "6", "y": 5, "z": 0.3},
                             {"x": 7, "z": 0.2}, {"x": 8, "y": 2, "z": null}])"));
    LogCapture log;
    QVERIFY(open());
    QTRY_COMPARE(rows().size(), 1);
    QVERIFY(rows().first().startsWith(QLatin1String("4|5|0.1|")));
    QCOMPARE(log.lines().filter(QStringLiteral("BS points: 3 points skipped")).size(), 1);
}

void tst_BS3DCalib::headerSorting()
{
    setPoints(json::parse(R"([{"x": 6, "y": 5, "z": 0.3, "changed": 1700000300},
                             {"x": 4, "y": 10, "z": 0.1, "changed": 1700000100},
                             {"x": 4, "y": 5, "z": -0.2, "changed": 1700000200}])"));
    QVERIFY(open());
    // The tt column is local time in this format, so expected texts are built with the same
    // QDateTime conversion.
    const QString at100 = QDateTime::fromSecsSinceEpoch(1700000100).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Loaded: by boat speed, equal speeds by heel.
    QTRY_COMPARE(rows(), (QStringList {"4|5|-0.2|" + QDateTime::fromSecsSinceEpoch(1700000200)
                                                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                       "4|10|0.1|" + at100,
                                       "6|5|0.3|" + QDateTime::fromSecsSinceEpoch(1700000300)
                                                        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}));
    // Joins each row's fields 0 through column, so firstColumns(1) gives "speed|heel".
    const auto firstColumns = [this](int column) {
        QStringList result;
        for (const QString &row : rows())
            result << row.section(QLatin1Char('|'), 0, column);
        return result;
    };
    QQuickItem *heel = item(QStringLiteral("sortY"));
    QVERIFY(heel);
    // First click: heel descending, equal heels by boat speed ascending.
    QTest::mouseClick(m_view, Qt::LeftButton, {}, heel->mapToScene({10, 10}).toPoint());
    QCOMPARE(firstColumns(1), (QStringList {"4|10", "4|5", "6|5"}));
    // The second click on the same header sorts heel ascending: 5, 5, 10, with equal heels ordered
    // by speed 4 then 6.
    QTest::mouseClick(m_view, Qt::LeftButton, {}, heel->mapToScene({10, 10}).toPoint());
    QCOMPARE(firstColumns(1), (QStringList {"4|5", "6|5", "4|10"}));
    // Each header has its own flag: the first click on "Entered on" is descending too.
    QTest::mouseClick(m_view, Qt::LeftButton, {}, item(QStringLiteral("sortChanged"))->mapToScene({10, 10}).toPoint());
    QCOMPARE(firstColumns(2), (QStringList {"6|5|0.3", "4|5|-0.2", "4|10|0.1"}));
    QCOMPARE(root()->property("lastSort").toString(), QStringLiteral("changed"));
    // false records that the last sort was descending.
    QCOMPARE(root()->property("lastDir").toBool(), false);
}

void tst_BS3DCalib::addPoint_data()
{
    QTest::addColumn<QStringList>("typed"); // boat speed, heel, correction
    QTest::addColumn<QString>("written");   // the stored point, empty: nothing written

    // A decimal comma is read as a point, and an empty heel becomes 0. Empty speed, text, Infinity
    // and 1e999 are refused; 1e999 overflows a double to infinity.
    QTest::newRow("decimal comma") << QStringList {"6,5", "12", "0,25"} << R"({"x": 6.5, "y": 12, "z": 0.25})";
    QTest::newRow("empty heel is 0") << QStringList {"5", "", "-0.1"} << R"({"x": 5, "y": 0, "z": -0.1})";
    QTest::newRow("correction no number") << QStringList {"5", "3", "abc"} << QString();
    QTest::newRow("Infinity") << QStringList {"Infinity", "3", "0.1"} << QString();
    QTest::newRow("1e999") << QStringList {"5", "3", "1e999"} << QString();
    QTest::newRow("heel no number") << QStringList {"5", "x", "0.1"} << QString();
    QTest::newRow("empty boat speed") << QStringList {"", "3", "0.1"} << QString();
}

void tst_BS3DCalib::addPoint()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, written);
    // One older point, so a successful add shows up as a second row.
    setPoints(json::parse(R"([{"x": 4, "y": 5, "z": 0.1, "changed": 1600000000}])"));
    QVERIFY(open());
    QTRY_COMPARE(rows().size(), 1);
    // The load made by opening is dropped from the record, so only the commit's calls count.
    clearCalls();
    QTest::mouseClick(m_view, Qt::LeftButton, {}, item(QStringLiteral("addPoint"))->mapToScene({20, 20}).toPoint());
    QTRY_VERIFY(popupOpen());
    // In add mode the right button reads "add" and the inputs start empty.
    QCOMPARE(popupItem(QStringLiteral("rightText"))->property("text").toString(), QStringLiteral("add"));
    QCOMPARE(popupItem(QStringLiteral("inputX"))->property("text").toString(), QString());
    fillPopup(typed[0], typed[1], typed[2]);
    QVariant done;
    // commitPoint is called directly; its return value is not checked.
    QMetaObject::invokeMethod(root(), "commitPoint", Q_RETURN_ARG(QVariant, done));
    QVERIFY(settled());
    const auto writes = calls(QStringLiteral("writeCorrectionPoint"));
    // Refused input keeps the popup open, writes nothing and leaves the box with its one point.
    if (written.isEmpty()) {
        QVERIFY(popupOpen());
        QCOMPARE(writes.size(), 0);
        QCOMPARE(points().size(), std::size_t(1));
        return;
    }
    QTRY_VERIFY(!popupOpen());
    QCOMPARE(writes.size(), 1);
    json sent = json::parse(written.toStdString());
    // Beyond x, y and z, the write carries type BS, table "default" and a null note.
    sent["type"] = "BS";
    sent["table"] = "default";
    sent["note"] = nullptr;
    QCOMPARE(writes.first().params, sent);
    // Stored with the box's clock; the list is loaded again and shows it.
    json stored = json::parse(written.toStdString());
    stored["changed"] = m_now;
    const json held = points();
    QVERIFY(std::find(held.begin(), held.end(), stored) != held.end());
    QTRY_COMPARE(rows().size(), 2);
    const QString at = QDateTime::fromSecsSinceEpoch(m_now).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(rows().join(QLatin1Char(',')).contains(at));
    // Read back on re-opening.
    QVERIFY(open());
    QTRY_COMPARE(rows().size(), 2);
}

void tst_BS3DCalib::updateMovesThePoint()
{
    setPoints(json::parse(R"([{"x": 4, "y": 5, "z": 0.1}, {"x": 8, "y": 5, "z": 0.4}])"));
    QVERIFY(open());
    QTRY_COMPARE(rows().size(), 2);
    clearCalls();
    // Clicking row 0, the 4|5 point, opens the popup in update mode with that row's values.
    QTest::mouseClick(m_view, Qt::LeftButton, {}, item(QStringLiteral("row_0"))->mapToScene({20, 20}).toPoint());
    QTRY_VERIFY(popupOpen());
    QCOMPARE(popupItem(QStringLiteral("rightText"))->property("text").toString(), QStringLiteral("update"));
    QCOMPARE(popupItem(QStringLiteral("inputZ"))->property("text").toString(), QStringLiteral("0.1"));
    fillPopup(QStringLiteral("4.5"), QStringLiteral("7"), QStringLiteral("0.2"));
    QVariant done;
    QMetaObject::invokeMethod(root(), "commitPoint", Q_RETURN_ARG(QVariant, done));
    QVERIFY(settled());
    const auto writes = calls(QStringLiteral("writeCorrectionPoint"));
    // An update is two writes: the new point first, with z 0.2, then a write without z for the old
    // x 4, y 5, which removes it.
    QCOMPARE(writes.size(), 2);
    QCOMPARE(writes[0].params["z"], json(0.2));
    QCOMPARE(writes[1].params, json::parse(R"({"type": "BS", "table": "default", "x": 4, "y": 5})"));
    // Both writes are followed by a single reload.
    QCOMPARE(calls(QStringLiteral("getCorrectionPoints")).size(), 1);
    // The old 4|5 point is gone, and the new point is stored with the box's stamp after the
    // remaining one.
    QCOMPARE(points(), json::parse(R"([{"x": 8, "y": 5, "z": 0.4}, {"x": 4.5, "y": 7, "z": 0.2, "changed": )"
                                   + std::to_string(m_now) + "}]"));
    QTRY_COMPARE(rows().size(), 2);
    // The list sorts by speed, so the moved point, at 4.5, now comes first.
    QCOMPARE(rows().first().section(QLatin1Char('|'), 0, 2), QStringLiteral("4.5|7|0.2"));
}

void tst_BS3DCalib::deleteAsLoaded()
{
    setPoints(json::parse(R"([{"x": 4, "y": 5, "z": 0.1}, {"x": 8, "y": 5, "z": 0.4}])"));
    QVERIFY(open());
    QTRY_COMPARE(rows().size(), 2);
    clearCalls();
    // Row 1 in the speed-sorted list is the 8|5 point.
    QMetaObject::invokeMethod(root(), "openChange", Q_ARG(QVariant, 1));
    QTRY_VERIFY(popupOpen());
    QCOMPARE(popupItem(QStringLiteral("leftText"))->property("text").toString(), QStringLiteral("delete"));
    // Deleting uses the loaded x and y, so these edits to the fields are ignored.
    fillPopup(QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("0.5")); // edits do not count
    QMetaObject::invokeMethod(root(), "dismissPoint");
    QVERIFY(settled());
    QTRY_VERIFY(!popupOpen());
    const auto writes = calls(QStringLiteral("writeCorrectionPoint"));
    QCOMPARE(writes.size(), 1);
    // The delete is a write without z for the loaded point.
    QCOMPARE(writes.first().params, json::parse(R"({"type": "BS", "table": "default", "x": 8, "y": 5})"));
    QCOMPARE(points(), json::parse(R"([{"x": 4, "y": 5, "z": 0.1}])"));
    QTRY_COMPARE(rows().size(), 1);

    // "cancel" in add mode writes nothing.
    clearCalls();
    // In add mode the left button is "cancel", and dismissing only closes the popup.
    QMetaObject::invokeMethod(root(), "openAdd");
    QTRY_VERIFY(popupOpen());
    QCOMPARE(popupItem(QStringLiteral("leftText"))->property("text").toString(), QStringLiteral("cancel"));
    QMetaObject::invokeMethod(root(), "dismissPoint");
    QTRY_VERIFY(!popupOpen());
    QVERIFY(settled());
    QCOMPARE(calls(QStringLiteral("writeCorrectionPoint")).size(), 0);
}

void tst_BS3DCalib::proposedPoint()
{
    m_sim.run([](ServerBoxSim &sim) {
        // The correction proposed is value 104 minus value 1349, in knots. Here that is (3.2 -
        // 3.0) m/s × 3600 / 1852 = 0.389, shown as 0.39. The speed 3.0 m/s = 5.83 kn is proposed
        // as 5.8, and heel 12.4 as 12.
        sim.boat()->setValue(104, 3.2);
        sim.boat()->setValue(1349, 3.0);
        sim.boat()->setValue(139, 12.4);
    });
    setPoints(json::array());
    QVERIFY(open());
    // The value configurations, as the dashboard loads them at start.
    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick 2.15\nimport \"qrc:/\"\n"
                      "QtObject { Component.onCompleted: DataManager.reloadDataDefinitions() }",
                      QUrl(QStringLiteral("file:///definitions.qml")));
    std::unique_ptr<QObject> loader(component.create());
    QVERIFY(loader);
    QQuickItem *button = item(QStringLiteral("newPoint"));
    QVERIFY(button);
    // 0.2 m/s in knots.
    QTRY_COMPARE(button->property("text").toString(), QStringLiteral("0.39"));
    QQuickItem *chart = item(QStringLiteral("chart"));
    QVERIFY(chart);
    QTRY_VERIFY(!chart->property("graphPoints").toList().isEmpty());
    // The chart holds the unrounded difference, 0.3888… kn, not the button's rounded text.
    QVERIFY(std::abs(chart->property("graphPoints").toList().last().toDouble() - 0.2 * 3600.0 / 1852.0) < 1e-6);
    QMetaObject::invokeMethod(root(), "proposePoint");
    QTRY_VERIFY(popupOpen());
    QCOMPARE(popupItem(QStringLiteral("inputX"))->property("text").toString(), QStringLiteral("5.8"));
    QCOMPARE(popupItem(QStringLiteral("inputY"))->property("text").toString(), QStringLiteral("12"));
    QCOMPARE(popupItem(QStringLiteral("inputZ"))->property("text").toString(), QStringLiteral("0.39"));
    // Both values change in one update: the chart gets the new difference
    // only, never one of a new and an old value.
    const int before = chart->property("graphPoints").toList().size();
    // (4.0 - 3.5) m/s = 0.9719 kn, which the button shows as 0.97.
    m_sim.run([](ServerBoxSim &sim) {
        sim.boat()->setValue(104, 4.0);
        sim.boat()->setValue(1349, 3.5);
    });
    QTRY_COMPARE(button->property("text").toString(), QStringLiteral("0.97"));
    const QVariantList points = chart->property("graphPoints").toList();
    // Exactly one new chart point for the two changed values.
    QCOMPARE(points.size(), before + 1);
    QVERIFY(std::abs(points.last().toDouble() - 0.5 * 3600.0 / 1852.0) < 1e-6);
}

void tst_BS3DCalib::staleLoadIgnored()
{
    setPoints(json::parse(R"([{"x": 4, "y": 5, "z": 0.1}])"));
    QVERIFY(open());
    QTRY_COMPARE(rows().size(), 1);
    LogCapture log;
    // The next load's reply is held back by 600, so the first reload answers after the second one.
    delayNext(QStringLiteral("getCorrectionPoints"), 600);
    QMetaObject::invokeMethod(root(), "makePointList");
    // The first reload's request is recorded before the table gains its second point.
    QTRY_COMPARE(calls(QStringLiteral("getCorrectionPoints")).size(), 2);
    setPoints(json::parse(R"([{"x": 4, "y": 5, "z": 0.1}, {"x": 6, "y": 5, "z": 0.3}])"));
    QMetaObject::invokeMethod(root(), "makePointList");
    QTRY_COMPARE(rows().size(), 2);
    // The late one-point reply is logged as ignored, and the list keeps the newer two rows.
    QTRY_COMPARE(log.lines().filter(QStringLiteral("an older reload's reply ignored")).size(), 1);
    QCOMPARE(rows().size(), 2);
}

void tst_BS3DCalib::pageLeftWhileAnAnswerIsHeld()
{
    setPoints(json::parse(R"([{"x": 4, "y": 5, "z": 0.1}])"));
    QVERIFY(open());
    QTRY_COMPARE(rows().size(), 1);
    LogCapture log;
    // HTTP replies are held, so the reload's answer is still pending when the page closes.
    holdHttp(true);
    QMetaObject::invokeMethod(root(), "makePointList");
    QTRY_COMPARE(calls(QStringLiteral("getCorrectionPoints")).size(), 2);
    MenuManager::instance()->closeAll();
    // Deferred deletes are flushed so the page objects are really gone; m_view is cleared so
    // root() and item() see no page.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_view = nullptr;
    holdHttp(false);
    // The held answer arrives with no page to take it.
    QVERIFY(apiIdle([] { return true; }));
    QCoreApplication::processEvents();
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(QLatin1String("Error")) && !line.contains(QLatin1String("BS points")),
                 qPrintable(line));
}

void tst_BS3DCalib::failedWrite()
{
    setPoints(json::parse(R"([{"x": 4, "y": 5, "z": 0.1}])"));
    QVERIFY(open());
    QTRY_COMPARE(rows().size(), 1);
    clearCalls();
    // Only the first write fails; the second add below goes through.
    failNext(QStringLiteral("writeCorrectionPoint"), 1);
    QMetaObject::invokeMethod(root(), "openAdd");
    QTRY_VERIFY(popupOpen());
    fillPopup(QStringLiteral("6"), QStringLiteral("2"), QStringLiteral("0.3"));
    QVariant done;
    QMetaObject::invokeMethod(root(), "commitPoint", Q_RETURN_ARG(QVariant, done));
    QVERIFY(settled());
    QTRY_COMPARE(item(QStringLiteral("writeError"))->property("text").toString(), QStringLiteral("Point not stored"));
    // Loaded again: the list shows what the box holds.
    QCOMPARE(calls(QStringLiteral("getCorrectionPoints")).size(), 1);
    QTRY_COMPARE(rows().size(), 1);
    QCOMPARE(points().size(), std::size_t(1));
    // The next write that gets through clears the message.
    QMetaObject::invokeMethod(root(), "openAdd");
    QTRY_VERIFY(popupOpen());
    fillPopup(QStringLiteral("6"), QStringLiteral("2"), QStringLiteral("0.3"));
    QMetaObject::invokeMethod(root(), "commitPoint", Q_RETURN_ARG(QVariant, done));
    QVERIFY(settled());
    QTRY_COMPARE(rows().size(), 2);
    // A successful write clears the error text.
    QCOMPARE(item(QStringLiteral("writeError"))->property("text").toString(), QString());
}

MAROVEX_TEST_MAIN(tst_BS3DCalib)
#include "tst_bs3dcalib.moc"
