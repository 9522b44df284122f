/*
 * Tests the true wind correction table QML pages against a simulated server box, which
 * CorrectionTableTest starts once per test case and resets before each test. Each test seeds
 * points in the simulator's correctionPoints config, opens a page through openPage and types into
 * cells named cell_row_column. It waits with settled until the page's link is no longer busy, then
 * compares the stored table, the recorded writeCorrectionPoint and getCorrectionPoints calls, and
 * the cells shown after the reload. holdHttp, failNext, delayNext and RpcFaults shape the box's
 * replies to test held, failed, stale and null answers. Other tests cover the wind shear setting,
 * the row popup, the calibration wizard button and full screen.
 */
#include "marovextestmain.h"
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
#include "rpcfaults.h"
#include "simthread.h"
#include "testaddresses.h"
#include "windwizardpages.h"
#include "testserverbox.h"
#include "windtablemodel.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using nlohmann::json;

// The true wind correction table pages as Marovex opens them, against the
// simulated server box over HTTP: what each edit writes, what the grids show
// after the reload, and the surface drawn through the points.
class tst_WindTables : public CorrectionTableTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void twaGridAndSurface();
    void twaEdits_data();
    void twaEdits();
    void twsEdits_data();
    void twsEdits();
    void twsMoveWithTheFirstReplyHeld();
    void twsTwoQuickEditsOfOneColumn_data();
    void twsTwoQuickEditsOfOneColumn();
    void firstPointOnNullTable_data();
    void firstPointOnNullTable();
    void failedWriteEndsTheChain();
    void staleReloadIgnored();
    void failedReloads();
    void advancedEdits();
    void advancedRowPopup();
    void windShear_data();
    void windShear();
    void windShearStoredAsText_data();
    void windShearStoredAsText();
    void calibrationRun_data();
    void calibrationRun();
    void fullScreen();

private:
    QQuickWidget *open(const QString &page);
    // The page opened and its first read in.
    bool openLoaded(const QString &page);
    // Gives null once m_view is cleared, as calibrationRun does; link dereferences this without a
    // check, so it needs an open page.
    QQuickItem *root() const { return m_view ? m_view->rootObject() : nullptr; }
    // The page's link object; the tests read its loaded, busy and writing properties.
    QObject *link() const { return root()->property("link").value<QObject *>(); }
    QQuickItem *item(const QString &name) const { return findQuickItem(m_view, name); }
    // "<no cell>" tells a missing cell apart from a cell with empty text.
    QString cellText(int row, int column) const;
    void edit(QQuickItem *field, const QString &text);
    void editCell(int row, int column, const QString &text);
    void setPoints(const char *type, const json &points);
    json points(const char *type);
    // Waits until the page has no write and no reload in flight.
    bool settled();

};

void tst_WindTables::initTestCase()
{
    QVERIFY(startBox(TestAddress::host(TestAddress::WindTables), QStringLiteral("tst_windtables")));
}

void tst_WindTables::init()
{
    resetBox();
}

void tst_WindTables::cleanup()
{
    closePages();
}

void tst_WindTables::cleanupTestCase()
{
    stopBox();
}

QQuickWidget *tst_WindTables::open(const QString &page)
{
    return openPage(page);
}

bool tst_WindTables::openLoaded(const QString &page)
{
    // Fails if the page does not open or if link does not report loaded within 5000 ms.
    return open(page) && QTest::qWaitFor([this] { return link()->property("loaded").toBool(); }, 5000);
}

QString tst_WindTables::cellText(int row, int column) const
{
    QQuickItem *cell = item(QStringLiteral("cell_%1_%2").arg(row).arg(column));
    return cell ? cell->property("value").toString() : QStringLiteral("<no cell>");
}

void tst_WindTables::edit(QQuickItem *field, const QString &text)
{
    QVERIFY(field);
    // Typed into the text field; a table cell reports only an edited text,
    // a text input always.
    auto *textField = findQuickItem(field, QStringLiteral("field"));
    QVERIFY(textField);
    textField->setProperty("text", text);
    // Only items that have a changed property get it set, so "finish" then treats the cell's text
    // as edited.
    if (field->property("changed").isValid())
        field->setProperty("changed", true);
    QMetaObject::invokeMethod(field, "finish");
}

void tst_WindTables::editCell(int row, int column, const QString &text)
{
    edit(item(QStringLiteral("cell_%1_%2").arg(row).arg(column)), text);
}

void tst_WindTables::setPoints(const char *type, const json &points)
{
    // Runs on the simulator's side; the lambda copies the type pointer and the points, and callers
    // pass string literals.
    m_sim.run([=](ServerBoxSim &sim) { sim.rpc()->config()["correctionPoints"][type] = points; });
}

json tst_WindTables::points(const char *type)
{
    // Reads the stored table on the simulator's side and returns a copy, so the loop below leaves
    // the stored table unchanged.
    json result = m_sim.get<json>([=](ServerBoxSim &sim) { return sim.rpc()->config()["correctionPoints"][type]; });
    // Without the time of the change.
    for (json &point : result)
        point.erase("changed");
    return result;
}

bool tst_WindTables::settled()
{
    // Passes apiIdle a check that link is not busy.
    return apiIdle([this] { return !link()->property("busy").toBool(); });
}

void tst_WindTables::twaGridAndSurface()
{
    // 12 kn and 50° have no cell but shape the surface.
    setPoints("TWA", json::parse(R"([{"x": 10, "y": 40, "z": 1.0}, {"x": 12, "y": 50, "z": 2.0},
                                     {"x": 35, "y": 165, "z": -0.5}])"));
    QVERIFY(openLoaded(QStringLiteral("calibration/TWA3DTable.qml")));
    // In the TWA grid, column 1 is 5 kn and row 1 is 40°, so the 10 kn, 40° point is at (1, 2) and
    // the 35 kn point at (4, 7); a cell with no point is empty.
    QCOMPARE(cellText(1, 2), QStringLiteral("1"));
    QCOMPARE(cellText(4, 7), QStringLiteral("-0.5"));
    QCOMPARE(cellText(2, 2), QString());
    QCOMPARE(cellText(0, 1), QStringLiteral("5kn"));
    QCOMPARE(cellText(1, 0), QStringLiteral("Upwind 40°"));

    QQuickItem *plot = item(QStringLiteral("plot"));
    QVERIFY(plot);
    // The sampled speeds run from 0 up to the largest point speed, 35, and the angles over 0 to
    // 180.
    QCOMPARE(plot->property("sampleXMin").toDouble(), 0.0);
    QCOMPARE(plot->property("sampleXMax").toDouble(), 35.0);
    QCOMPARE(plot->property("sampleZMin").toDouble(), 0.0);
    QCOMPARE(plot->property("sampleZMax").toDouble(), 180.0);
    auto *samples = plot->property("samples").value<QObject *>();
    QVERIFY(samples);
    // The sample count is 625, and opening the page writes nothing.
    QCOMPARE(samples->property("count").toInt(), 625);
    QCOMPARE(calls(QStringLiteral("writeCorrectionPoint")).size(), 0);

    // The "TWS" surface spans at least 0 to 15 kn and 90 to 180°.
    setPoints("TWS", json::parse(R"([{"x": 10, "y": 120, "z": 0.5}])"));
    QVERIFY(openLoaded(QStringLiteral("calibration/TWS3DTable.qml")));
    plot = item(QStringLiteral("plot"));
    // A single 10 kn point still gives a speed range up to 15 and angles from 90, as the comment
    // above states.
    QCOMPARE(plot->property("sampleXMax").toDouble(), 15.0);
    QCOMPARE(plot->property("sampleZMin").toDouble(), 90.0);
    QCOMPARE(plot->property("samples").value<QObject *>()->property("count").toInt(), 625);
}

void tst_WindTables::twaEdits_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // the table afterwards
    QTest::addColumn<int>("writes");
    QTest::addColumn<QString>("shown");

    // "2,5" is stored as 2.5; text writes nothing and the cell shows the stored 1 again.
    QTest::newRow("comma") << 1 << 2 << "2,5" << R"([{"x": 10, "y": 40, "z": 2.5}])" << 1 << "2.5";
    QTest::newRow("text writes nothing") << 1 << 2 << "abc" << R"([{"x": 10, "y": 40, "z": 1.0}])" << 0 << "1";
    // Clearing the only correction deletes the point with one write, leaving an empty table.
    QTest::newRow("cleared") << 1 << 2 << "" << "[]" << 1 << "";
    // Cell (2, 3) is a new point at 15 kn and 90°, added next to the existing one.
    QTest::newRow("new point") << 2 << 3 << "-0.7"
                               << R"([{"x": 10, "y": 40, "z": 1.0}, {"x": 15, "y": 90, "z": -0.7}])" << 1
                               << "-0.7";
}

void tst_WindTables::twaEdits()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(int, writes);
    QFETCH(QString, shown);
    setPoints("TWA", json::parse(R"([{"x": 10, "y": 40, "z": 1.0}])"));
    QVERIFY(openLoaded(QStringLiteral("calibration/TWA3DTable.qml")));
    clearCalls();
    editCell(row, column, text);
    QVERIFY(settled());
    // Checks the table the box holds after all writes and the reload have finished.
    QCOMPARE(points("TWA"), json::parse(expected.toStdString()));
    const auto sent = calls(QStringLiteral("writeCorrectionPoint"));
    QCOMPARE(sent.size(), writes);
    for (const RpcDispatcher::Call &call : sent) {
        // x and y are always numbers; z is a number, or null for a deletion.
        QVERIFY(call.params["x"].is_number() && call.params["y"].is_number());
        QVERIFY(call.params["z"].is_number() || call.params["z"].is_null());
    }
    // The cell shows the reloaded value only after the reply arrives, so the check retries.
    QTRY_COMPARE(cellText(row, column), shown);
    // Read back on re-opening.
    QVERIFY(openLoaded(QStringLiteral("calibration/TWA3DTable.qml")));
    QCOMPARE(cellText(row, column), shown);
}

void tst_WindTables::twsEdits_data()
{
    QTest::addColumn<int>("row"); // 1 offset, 2 angle
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("writes"); // "y" or "y:z" of each write, in order

    // Column 2 is 10 kn; a new offset goes out as a single write at the stored angle 90.
    QTest::newRow("new offset keeps the one point")
        << 1 << 2 << "0.8" << R"([{"x": 10, "y": 90, "z": 0.8}])" << QStringList {"90:0.8"};
    // An angle change writes 90 with no z (delete), then 120 with the kept offset 0.5.
    QTest::newRow("new angle moves it")
        << 2 << 2 << "120" << R"([{"x": 10, "y": 120, "z": 0.5}])" << QStringList {"90", "120:0.5"};
    QTest::newRow("angle cleared deletes") << 2 << 2 << "" << "[]" << QStringList {"90"};
    QTest::newRow("text writes nothing") << 1 << 2 << "fast" << R"([{"x": 10, "y": 90, "z": 0.5}])"
                                         << QStringList {};
    // Column 1 (5 kn) has no angle, so an offset typed there is not written.
    QTest::newRow("offset without angle writes nothing")
        << 1 << 1 << "0.3" << R"([{"x": 10, "y": 90, "z": 0.5}])" << QStringList {};
    // An angle with no offset is stored with offset 0 at 5 kn.
    QTest::newRow("angle without offset: offset 0")
        << 2 << 1 << "60" << R"([{"x": 10, "y": 90, "z": 0.5}, {"x": 5, "y": 60, "z": 0}])" << QStringList {"60:0"};
}

void tst_WindTables::twsEdits()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(QStringList, writes);
    setPoints("TWS", json::parse(R"([{"x": 10, "y": 90, "z": 0.5}])"));
    QVERIFY(openLoaded(QStringLiteral("calibration/TWS3DTable.qml")));
    QCOMPARE(cellText(1, 2), QStringLiteral("0.5"));
    QCOMPARE(cellText(2, 2), QStringLiteral("90"));
    clearCalls();
    editCell(row, column, text);
    QVERIFY(settled());
    QCOMPARE(points("TWS"), json::parse(expected.toStdString()));
    QStringList sent;
    for (const RpcDispatcher::Call &call : calls(QStringLiteral("writeCorrectionPoint"))) {
        // Formats each write as "y", or "y:z" when z is present and not null.
        QString write = QString::number(call.params["y"].get<double>());
        if (call.params.contains("z") && !call.params["z"].is_null())
            write += QLatin1Char(':') + QString::number(call.params["z"].get<double>());
        sent << write;
    }
    QCOMPARE(sent, writes);
    // The grid shows the server's state again.
    const json stored = points("TWS");
    QString offset;
    for (const json &point : stored) {
        // Column c stands for c * 5 kn (column 2 is 10 kn), so this finds the stored offset of the
        // edited column, or leaves it empty.
        if (point["x"] == json(column * 5))
            offset = QString::number(point["z"].get<double>());
    }
    // Row 1 must match the box after the reload, whether the edit was kept or dropped.
    QTRY_COMPARE(cellText(1, column), offset);
}

void tst_WindTables::twsMoveWithTheFirstReplyHeld()
{
    // Two points at 10 kn; after the new offset the box holds one point there, reached with two
    // writes.
    setPoints("TWS", json::parse(R"([{"x": 10, "y": 90, "z": 0.5}, {"x": 10, "y": 150, "z": 0.2}])"));
    QVERIFY(openLoaded(QStringLiteral("calibration/TWS3DTable.qml")));
    clearCalls();
    holdHttp(true);
    editCell(1, 2, QStringLiteral("0.7"));
    // The first write waits for its reply before the next goes out.
    QTRY_COMPARE(calls(QStringLiteral("writeCorrectionPoint")).size(), 1);
    // While the first reply is held, link reports writing.
    QVERIFY(link()->property("writing").toBool());
    holdHttp(false);
    // Every further answer goes out at once.
    QVERIFY(settled());
    QCOMPARE(points("TWS"), json::parse(R"([{"x": 10, "y": 90, "z": 0.7}])"));
    QCOMPARE(calls(QStringLiteral("writeCorrectionPoint")).size(), 2);
    QTRY_COMPARE(cellText(1, 2), QStringLiteral("0.7"));
}

void tst_WindTables::twsTwoQuickEditsOfOneColumn_data()
{
    QTest::addColumn<bool>("reloadFails");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("shown"); // the angle of 10 kn afterwards
    // With the reload, the second edit moves 120 to 150; the box keeps one 10 kn point with offset
    // 0.5.
    QTest::newRow("reloaded") << false << R"([{"x": 10, "y": 150, "z": 0.5}])" << "150";
    // Without the table as the box holds it the second edit is dropped; the
    // grid keeps the points it had.
    QTest::newRow("reload failed") << true << R"([{"x": 10, "y": 120, "z": 0.5}])" << "90";
}

void tst_WindTables::twsTwoQuickEditsOfOneColumn()
{
    // The second angle of 10 kn is typed while the first one is still being
    // written: it builds on the table as reloaded, so 10 kn keeps one point.
    QFETCH(bool, reloadFails);
    QFETCH(QString, expected);
    QFETCH(QString, shown);
    setPoints("TWS", json::parse(R"([{"x": 10, "y": 90, "z": 0.5}])"));
    QVERIFY(openLoaded(QStringLiteral("calibration/TWS3DTable.qml")));
    clearCalls();
    holdHttp(true);
    editCell(2, 2, QStringLiteral("120"));
    QTRY_COMPARE(calls(QStringLiteral("writeCorrectionPoint")).size(), 1);
    editCell(2, 2, QStringLiteral("150"));
    // Makes the reload after the first write fail, so the second edit has no fresh table to build
    // on.
    if (reloadFails)
        failNext(QStringLiteral("getCorrectionPoints"), 1);
    holdHttp(false);
    QVERIFY(settled());
    QCOMPARE(points("TWS"), json::parse(expected.toStdString()));
    QTRY_COMPARE(cellText(2, 2), shown);
    // The offset row keeps 0.5 in both cases.
    QCOMPARE(cellText(1, 2), QStringLiteral("0.5"));
}

void tst_WindTables::firstPointOnNullTable_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("TWA") << "calibration/TWA3DTable.qml" << 1 << "1.5" << R"([{"x": 10, "y": 40, "z": 1.5}])";
    // On the TWS page row 2 is the angle; a lone angle is stored with offset 0.
    QTest::newRow("TWS") << "calibration/TWS3DTable.qml" << 2 << "120" << R"([{"x": 10, "y": 120, "z": 0}])";
}

void tst_WindTables::firstPointOnNullTable()
{
    // A box that answers null for a table without points: an empty table,
    // in which the first point can be entered.
    QFETCH(QString, page);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const char *type = page.contains(QLatin1String("TWA")) ? "TWA" : "TWS";
    setPoints(type, json::array());
    // A Result fault with remaining 1 changes the answer of the next getCorrectionPoints only,
    // which here is the page's first read.
    RpcDispatcher::Fault null;
    null.kind = RpcDispatcher::Fault::Result;
    null.remaining = 1;
    RpcFaults::set(m_sim, QStringLiteral("getCorrectionPoints"), null);
    QVERIFY(openLoaded(page));
    // The null answer still counts as a first read, so the table is enabled and empty.
    QVERIFY(item(QStringLiteral("table"))->isEnabled());
    QCOMPARE(cellText(row, 2), QString());
    clearCalls();
    editCell(row, 2, text);
    QVERIFY(settled());
    QCOMPARE(points(type), json::parse(expected.toStdString()));
    QTRY_COMPARE(cellText(row, 2), text);
}

void tst_WindTables::failedWriteEndsTheChain()
{
    setPoints("TWS", json::parse(R"([{"x": 10, "y": 90, "z": 0.5}])"));
    QVERIFY(openLoaded(QStringLiteral("calibration/TWS3DTable.qml")));
    clearCalls();
    failNext(QStringLiteral("writeCorrectionPoint"), 1);
    // A move: the delete fails, so the add is not sent; the grid shows the
    // server's state again.
    editCell(2, 2, QStringLiteral("120"));
    QVERIFY(settled());
    // Only the delete was sent; the box keeps the point at 90.
    QCOMPARE(calls(QStringLiteral("writeCorrectionPoint")).size(), 1);
    QCOMPARE(points("TWS"), json::parse(R"([{"x": 10, "y": 90, "z": 0.5}])"));
    QTRY_COMPARE(cellText(2, 2), QStringLiteral("90"));
}

void tst_WindTables::staleReloadIgnored()
{
    setPoints("TWA", json::parse(R"([{"x": 10, "y": 40, "z": 1.0}])"));
    QVERIFY(openLoaded(QStringLiteral("calibration/TWA3DTable.qml")));
    LogCapture log;
    // The first reload's answer comes late, with the old state.
    delayNext(QStringLiteral("getCorrectionPoints"), 600);
    // makePointList starts a reload; with the read from opening, two getCorrectionPoints calls are
    // then recorded.
    QMetaObject::invokeMethod(root(), "makePointList");
    QTRY_COMPARE(calls(QStringLiteral("getCorrectionPoints")).size(), 2);
    // The box now holds 3, and a second reload reads it while the first reply is still delayed.
    setPoints("TWA", json::parse(R"([{"x": 10, "y": 40, "z": 3.0}])"));
    QMetaObject::invokeMethod(root(), "makePointList");
    QTRY_COMPARE(cellText(1, 2), QStringLiteral("3"));
    // The delayed reply of the first reload arrives later, is logged once and ignored, so the cell
    // keeps 3.
    QTRY_COMPARE(log.lines().filter(QStringLiteral("an older reload's reply ignored")).size(), 1);
    QCOMPARE(cellText(1, 2), QStringLiteral("3"));
}

void tst_WindTables::failedReloads()
{
    // No first read: nothing can be edited.
    failNext(QStringLiteral("getCorrectionPoints"), -1);
    setPoints("TWA", json::parse(R"([{"x": 10, "y": 40, "z": 1.0}])"));
    // open, not openLoaded: loaded never turns true while every read fails.
    QVERIFY(open(QStringLiteral("calibration/TWA3DTable.qml")));
    QVERIFY(settled());
    QVERIFY(!link()->property("loaded").toBool());
    QVERIFY(!item(QStringLiteral("table"))->isEnabled());

    // A failed reload later keeps the grid.
    m_sim.run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearFaults(); });
    QVERIFY(openLoaded(QStringLiteral("calibration/TWA3DTable.qml")));
    QVERIFY(item(QStringLiteral("table"))->isEnabled());
    failNext(QStringLiteral("getCorrectionPoints"), -1);
    QMetaObject::invokeMethod(root(), "makePointList");
    QVERIFY(settled());
    // The failed reload leaves the cell at the previously read 1.
    QCOMPARE(cellText(1, 2), QStringLiteral("1"));
}

void tst_WindTables::advancedEdits()
{
    setPoints("TWA", json::parse(R"([{"x": 10, "y": 40, "z": 1.0}])"));
    QVERIFY(openLoaded(QStringLiteral("calibration/TWA3DTableAdv.qml")));
    // Rows 5, 10, 15: the point is in model row 2.
    QTRY_COMPARE(cellText(2, 1), QStringLiteral("40"));
    QCOMPARE(cellText(2, 2), QStringLiteral("1"));
    // The advanced grid has a speed per row and angle/correction pairs across, labelled a1, c1 and
    // so on.
    QCOMPARE(cellText(2, 0), QStringLiteral("10 kn"));
    QCOMPARE(cellText(0, 1), QStringLiteral("a1"));
    // The run button is hidden on the TWA advanced page.
    QVERIFY(!item(QStringLiteral("runButton"))->isVisible());

    clearCalls();
    editCell(2, 2, QStringLiteral("1,25"));
    QVERIFY(settled());
    QCOMPARE(points("TWA"), json::parse(R"([{"x": 10, "y": 40, "z": 1.25}])"));
    QTRY_COMPARE(cellText(2, 2), QStringLiteral("1.25"));

    // A moved angle: delete, add, one reload.
    clearCalls();
    editCell(2, 1, QStringLiteral("45"));
    QVERIFY(settled());
    QCOMPARE(points("TWA"), json::parse(R"([{"x": 10, "y": 45, "z": 1.25}])"));
    const auto writes = calls(QStringLiteral("writeCorrectionPoint"));
    QCOMPARE(writes.size(), 2);
    // The first write is the delete with a null z; the second adds the point at 45.
    QVERIFY(writes[0].params["z"].is_null());
    QCOMPARE(writes[1].params["y"], json(45.0));
    // Both writes are followed by a single reload.
    QCOMPARE(calls(QStringLiteral("getCorrectionPoints")).size(), 1);

    // Text writes nothing and the cell shows the stored value again.
    clearCalls();
    editCell(2, 2, QStringLiteral("abc"));
    QVERIFY(settled());
    QCOMPARE(calls(QStringLiteral("writeCorrectionPoint")).size(), 0);
    QTRY_COMPARE(cellText(2, 2), QStringLiteral("1.25"));

    // Cleared: deleted, and the cell is empty.
    editCell(2, 2, QString());
    QVERIFY(settled());
    QCOMPARE(points("TWA"), json::array());
    QTRY_COMPARE(cellText(2, 2), QString());
}

void tst_WindTables::advancedRowPopup()
{
    // No points are seeded, so the table starts from the model's default speed rows.
    QVERIFY(openLoaded(QStringLiteral("calibration/TWS3DTableAdv.qml")));
    auto *model = qobject_cast<WindTableModel *>(root()->property("tableModel").value<QObject *>());
    QVERIFY(model);
    const int rows = model->rowCount();
    clearCalls();
    QObject *popup = root()->findChild<QObject *>(QStringLiteral("rowPopup"));
    QVERIFY(popup);
    clickQuickItem(m_view, item(QStringLiteral("plusButton")));
    QTRY_VERIFY(popup->property("opened").toBool());
    auto *input = qobject_cast<QQuickItem *>(root()->findChild<QObject *>(QStringLiteral("rowInput")));
    // The popup's input may not be a child of the root object, so it is also searched in the
    // window's content item.
    if (!input)
        input = findQuickItem(root()->window()->contentItem(), QStringLiteral("rowInput"));
    QVERIFY(input);
    input->setProperty("text", QStringLiteral("12,5"));
    // finish(true) accepts the typed text; "12,5" is read as 12.5.
    QMetaObject::invokeMethod(popup, "finish", Q_ARG(QVariant, true));
    QTRY_VERIFY(!popup->property("visible").toBool());
    QCOMPARE(model->rowCount(), rows + 1);
    // The search starts at row 1, under the header row, and must find exactly one 12.5 kn row.
    QVERIFY(model->match(model->index(1, 0), WindTableModel::DisplayRole, 12.5, 1, Qt::MatchExactly).size() == 1);
    // Not a number: no row.
    QMetaObject::invokeMethod(popup, "open");
    input->setProperty("text", QStringLiteral("abc"));
    QMetaObject::invokeMethod(popup, "finish", Q_ARG(QVariant, true));
    // "abc" adds no row, and adding rows sends no point writes.
    QCOMPARE(model->rowCount(), rows + 1);
    QCOMPARE(calls(QStringLiteral("writeCorrectionPoint")).size(), 0);
}

void tst_WindTables::windShear_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("comma") << "2,5" << 2.5 << "2.5";
    QTest::newRow("text writes nothing") << "steep" << 1.5 << "1.5";
}

void tst_WindTables::windShear()
{
    QFETCH(QString, text);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    // open, not openLoaded; the input shows 1.5 once the setting has been read.
    QVERIFY(open(QStringLiteral("calibration/TWA3DTableAdv.qml")));
    QQuickItem *input = item(QStringLiteral("shearInput"));
    QVERIFY(input);
    QTRY_COMPARE(input->property("text").toString(), QStringLiteral("1.5"));
    QVERIFY(input->isEnabled());
    clearCalls();
    edit(input, text);
    QVERIFY(settled());
    QCOMPARE(input->property("text").toString(), shown);
    // The wind shear setting is stored under settings "2".
    const json settings = m_sim.get<json>([](ServerBoxSim &sim) { return sim.rpc()->config()["settings"]["2"]; });
    QCOMPARE(settings["wind_shear"], json(stored));
    // Every writeConfigSetting call sends the value as a number, never as the typed text.
    for (const RpcDispatcher::Call &call : calls(QStringLiteral("writeConfigSetting")))
        QVERIFY(call.params["value"].is_number());
}

void tst_WindTables::windShearStoredAsText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a number's text") << "2.5" << "2.5";
    QTest::newRow("a comma") << "-1,5" << "-1.5";
    // A comma is read as the decimal point, and text with no number is shown as 0.
    QTest::newRow("no number") << "steep" << "0";
}

void tst_WindTables::windShearStoredAsText()
{
    // Another client stored the offset as the typed text.
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    m_sim.run([stored](ServerBoxSim &sim) {
        sim.rpc()->config()["settings"]["2"]["wind_shear"] = stored.toStdString();
    });
    QVERIFY(open(QStringLiteral("calibration/TWA3DTableAdv.qml")));
    QQuickItem *input = item(QStringLiteral("shearInput"));
    QVERIFY(input);
    QTRY_VERIFY(input->isEnabled());
    QCOMPARE(input->property("text").toString(), shown);
}

void tst_WindTables::calibrationRun_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("pushed");
    QTest::addColumn<QString>("wizard");
    QTest::newRow("TWA") << "calibration/TWA3DTable.qml" << "twawizard" << "TWAOffsetWizard";
    QTest::newRow("TWS") << "calibration/TWS3DTable.qml" << "twswizard" << "TWSOffsetWizard";
    QTest::newRow("TWS advanced") << "calibration/TWS3DTableAdv.qml" << "twswizard" << "TWSOffsetWizard";
}

void tst_WindTables::calibrationRun()
{
    QFETCH(QString, page);
    QFETCH(QString, pushed);
    QFETCH(QString, wizard);
    // Registers the wind wizard pages before the click, so the wizard page can be created.
    registerWindWizardPages();
    QVERIFY(openLoaded(page));
    QQuickItem *button = item(QStringLiteral("runButton"));
    QVERIFY(button && button->isVisible());
    clickQuickItem(m_view, button);
    m_view = nullptr; // replaced by the wizard
    // The wizard is pushed as the last page, and the stack's current widget is a scroll area that
    // holds it.
    QTRY_COMPARE(MenuManager::instance()->pageNames().constLast(), pushed);
    auto *area = qobject_cast<QScrollArea *>(m_stack->currentWidget());
    QVERIFY(area && area->widget());
    QCOMPARE(QString::fromLatin1(area->widget()->metaObject()->className()), wizard);
}

void tst_WindTables::fullScreen()
{
    QVERIFY(open(QStringLiteral("calibration/TWA3DTableAdv.qml")));
    QQuickItem *view = item(QStringLiteral("view"));
    QQuickItem *shear = item(QStringLiteral("shearInput"));
    QVERIFY(view && shear);
    QVERIFY(shear->isVisible());
    clickQuickItem(m_view, item(QStringLiteral("fullScreenButton")));
    QTRY_VERIFY(root()->property("fullScreen").toBool());
    // In full screen the view fills the root and the shear input is hidden.
    QCOMPARE(view->width(), root()->width());
    QCOMPARE(view->height(), root()->height());
    QVERIFY(!shear->isVisible());
    clickQuickItem(m_view, item(QStringLiteral("fullScreenButton")));
    QTRY_VERIFY(!root()->property("fullScreen").toBool());
    // Back from full screen the view is 40 narrower than the root and the shear input shows again.
    QCOMPARE(view->width(), root()->width() - 40);
    QVERIFY(shear->isVisible());
}

MAROVEX_TEST_MAIN(tst_WindTables)
#include "tst_windtables.moc"
