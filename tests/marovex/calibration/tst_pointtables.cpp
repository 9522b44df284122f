/*
 * Tests the linear, load cell and compass point table pages against a simulated server box,
 * through one TableFixture. The fixture is started once, made fresh before each test and stopped
 * at the end. A test seeds a stored correction in the simulator with store, then opens a page with
 * open, which waits until the web API is idle so the page's first read has been answered. It then
 * drives the page through a TableDriver and reads the result back with stored. The checks cover
 * how stored corrections turn into shown points, what a save writes, and what happens when reads
 * or writes fail, come late, or arrive after the page has closed.
 */
#include "marovextestmain.h"
#include "busservice.h"
#include "jsoncompare.h"
#include "logcapture.h"
#include "pointtablepage.h"
#include "rpcfaults.h"
#include "tablefixture.h"
#include "testaddresses.h"

#include <QTest>

using nlohmann::json;
using Fault = RpcDispatcher::Fault;

namespace {

// These resource paths are compared by value in open and in the tests to choose per-page
// behaviour.
const QString Linear = QStringLiteral("calibration/PointTableLinear.qml");
const QString LoadCell = QStringLiteral("calibration/PointTableLoadCell.qml");
const QString Compass = QStringLiteral("calibration/PointTableCompass.qml");

} // namespace

// The linear, load cell and compass table pages opened as their widget pages
// open them, reading and writing type 2 corrections of the simulated box.
class tst_PointTables : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void storedTableShown_data();
    void storedTableShown();
    void savesLandAsTables_data();
    void savesLandAsTables();
    void readFaultDisablesSaving();
    void replyWithoutTable();
    void saveDoneOnlyWhenAnswered_data();
    void saveDoneOnlyWhenAnswered();
    void mountingOffset();
    void offsetThatIsNoNumber_data();
    void offsetThatIsNoNumber();
    void compassWrapAround();
    void stripChartFollowsTheRawInput();
    void answersAfterThePageWasLeft();

private:
    // The page opened on (sensor, raw) and its read answered.
    std::unique_ptr<TableDriver> open(const QString &path, int sensor, int raw, int dataId = -1);
    void store(const char *key, const json &correction);
    json stored(const char *key);

    // Shared by every test; init requires fresh() to succeed before each one.
    TableFixture m_pages;
};

void tst_PointTables::initTestCase()
{
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::PointTableBox)));
}

void tst_PointTables::init()
{
    QVERIFY(m_pages.fresh());
}

void tst_PointTables::cleanupTestCase()
{
    m_pages.stop();
}

std::unique_ptr<TableDriver> tst_PointTables::open(const QString &path, int sensor, int raw, int dataId)
{
    // The sensor name carries markup on purpose; storedTableShown checks that the title shows it
    // as plain text.
    QVariantMap properties {{QStringLiteral("sensorID"), sensor},
                            {QStringLiteral("rawID"), raw},
                            {QStringLiteral("sensorName"), QStringLiteral("<b>Bow</b>")}};
    // The compass page is opened without a dataID. The other pages always get one, and it is -1
    // when the caller passes none.
    if (path != Compass)
        properties.insert(QStringLiteral("dataID"), dataId);
    if (!openPointTablePage(path, properties))
        return nullptr;
    // The driver is built over the page before the wait. Null comes back when the page fails to
    // open or the web API does not go idle, and every caller checks for that with QVERIFY.
    auto table = std::make_unique<TableDriver>(m_pages.qmlPage());
    if (!m_pages.webApiIdle())
        return nullptr;
    return table;
}

void tst_PointTables::store(const char *key, const json &correction)
{
    // Writes straight into the simulator's configuration rather than through a page, so seeding
    // leaves no recorded write call.
    m_pages.link().sim().run(
        [key, correction](ServerBoxSim &sim) { sim.rpc()->config()["corrections"][key] = correction; });
}

json tst_PointTables::stored(const char *key)
{
    // Waits for idle first, so a save still on its way has reached the store before it is read. A
    // missing key gives a null json.
    m_pages.webApiIdle();
    return m_pages.config("corrections").value(key, json());
}

void tst_PointTables::storedTableShown_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("points");

    // With nothing stored, a linear page shows the identity pair 0:0 and 5000:5000.
    QTest::newRow("linear without correction") << Linear << 457 << "" << QStringList {"0:0", "5000:5000"};
    // With only k 0.002 and d -1.23456, x 0 shows d rounded to -1.2346, and x 5000 shows
    // 0.002·5000 − 1.23456 = 8.76544, rounded to 8.7654.
    QTest::newRow("linear correction only")
        << Linear << 457 << R"({"k": 0.002, "d": -1.23456})" << QStringList {"0:-1.2346", "5000:8.7654"};
    // Once numeric keys exist, only they are shown: 2500 with its value rounded to four places,
    // and 100. The keys k, d and r are left out. So are "abc", "1e999" and the empty key, which
    // are no finite number, and "7", whose value is no number.
    QTest::newRow("linear table")
        << Linear << 458 << R"({"k": 2.0, "d": 1.0, "r": 7, "2500": 1.234567, "100": 0, "abc": 3, "1e999": 4,
                               "7": "x", "": 1})"
        << QStringList {"100:0", "2500:1.2346"};
    // On a load cell page, key 1500 shows as 1.5 and value 19613.3 shows as 2, so both axes are
    // scaled for display.
    QTest::newRow("load cell") << LoadCell << 41 << R"({"k": 1, "d": 0, "1500": 19613.3, "0": 0})"
                               << QStringList {"0:0", "1.5:2"};
    // A load cell page with only k and d shows no points, unlike the linear page's identity pair.
    QTest::newRow("load cell without table") << LoadCell << 41 << R"({"k": 1, "d": 0})" << QStringList {};
    // The compass shows twelve angles 30 apart. Each shows its stored value minus the offset 2
    // held under "-360", or the angle itself minus 2 when no number is stored: 90 shows 93.5 − 2 =
    // 91.5, and 60 holds "x" and so shows 58. The 45, 360 and "k" entries appear in no row.
    QTest::newRow("compass with offset")
        << Compass << 17 << R"({"-360": 2, "90": 93.5, "45": 50, "360": 400, "k": 1, "60": "x"})"
        << QStringList {"0:-2", "30:28", "60:58", "90:91.5", "120:118", "150:148", "180:178", "210:208",
                        "240:238", "270:268", "300:298", "330:328"};
}

void tst_PointTables::storedTableShown()
{
    QFETCH(QString, path);
    QFETCH(int, raw);
    QFETCH(QString, stored);
    QFETCH(QStringList, points);

    // The key "30:<raw>" matches the sensor 30 passed to open.
    if (!stored.isEmpty())
        store(qPrintable(QStringLiteral("30:%1").arg(raw)), json::parse(stored.toStdString()));
    auto table = open(path, 30, raw, 252);
    QVERIFY(table);
    // tableRead turns true once the read reply has been taken into the table.
    QTRY_VERIFY(table->editor()->property("tableRead").toBool());
    QCOMPARE(table->points(), points);
    QVERIFY(!table->saveEnabled());
    // The sensor's name stands as text in the title.
    QVERIFY(table->find(QStringLiteral("title"))->property("text").toString().endsWith(QStringLiteral("<b>Bow</b>")));
    // Plain text format keeps the markup in the sensor name from being rendered.
    QCOMPARE(table->find(QStringLiteral("title"))->property("textFormat").toInt(), int(Qt::PlainText));
    // The offset field shows the value stored under "-360", or 0 when that key is missing.
    if (path == Compass)
        QCOMPARE(findQuickItem(table->find(QStringLiteral("offsetInput")), QStringLiteral("field"))
                     ->property("text")
                     .toString(),
                 stored.contains(QLatin1String("-360")) ? QStringLiteral("2") : QStringLiteral("0"));
    // Opening writes nothing.
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_PointTables::savesLandAsTables_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("expected");

    // Adding 2500:0,5 to the stored linear table saves the new key beside the old ones and keeps k
    // 3.0 and d 0.5 as stored.
    QTest::newRow("linear") << Linear << 457 << "2500" << "0,5"
                            << R"({"0":0,"2500":0.5,"5000":5000,"d":0.5,"k":3.0})";
    // The entry 1,5 : 2 is saved as key 1500 with value 19613.3, the reverse of the display
    // scaling.
    QTest::newRow("load cell") << LoadCell << 41 << "1,5" << "2"
                               << R"({"0":0.0,"1500":19613.3,"d":0.5,"k":3.0})";
    // 1.005 is not exact in binary, so 1.005 × 1000 can fall just below 1005. The expected key
    // 1005 shows that the key is rounded, not cut off.
    QTest::newRow("load cell, key rounded") << LoadCell << 41 << "1.005" << "0"
                                            << R"({"0":0.0,"1005":0.0,"d":0.5,"k":3.0})";
}

void tst_PointTables::savesLandAsTables()
{
    QFETCH(QString, path);
    QFETCH(int, raw);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QString, expected);

    const std::string key = "30:" + std::to_string(raw);
    store(key.c_str(), path == Linear ? json {{"k", 3.0}, {"d", 0.5}, {"0", 0}, {"5000", 5000}}
                                      : json {{"k", 3.0}, {"d", 0.5}, {"0", 0}});
    auto table = open(path, 30, raw, 200);
    QVERIFY(table);
    QTRY_VERIFY(table->editor()->property("tableRead").toBool());
    table->add(x, y);
    QVERIFY(!table->popupOpen());
    QVERIFY(table->saveEnabled());
    table->save();
    // Save turns disabled only once the write has been answered.
    QTRY_VERIFY(!table->saveEnabled());
    QCOMPARE(stored(key.c_str()), json::parse(expected.toStdString()));
    const auto writes = m_pages.link().calls(QStringLiteral("writeSensorCorrection"));
    QCOMPARE(writes.size(), 1);
    // Exactly one write is sent, with correction type 2.
    QCOMPARE(writes.first().params["type"], json(2));

    // Opened again, the page reads back what it saved.
    const QStringList shown = table->points();
    // Reassigning table drops the old driver. The reopened page must show exactly what was shown
    // after the save.
    table = open(path, 30, raw, 200);
    QTRY_VERIFY(table->editor()->property("tableRead").toBool());
    QCOMPARE(table->points(), shown);
}

void tst_PointTables::readFaultDisablesSaving()
{
    store("30:457", json {{"k", 1.0}, {"d", 0.0}, {"0", 1}, {"5000", 2}});
    // Both pages opened in the loop expect their read to have failed.
    m_pages.link().failNext(QStringLiteral("getSensorCorrection"), -1);
    for (const QString &path : {Linear, Compass}) {
        auto table = open(path, 30, path == Compass ? 17 : 457);
        QVERIFY(table);
        QVERIFY(table->find(QStringLiteral("notRead"))->isVisible());
        QVERIFY(!table->find(QStringLiteral("addPoint"))->isEnabled());
        QVERIFY(!table->saveEnabled());
        if (path == Compass) {
            QQuickItem *offset = table->find(QStringLiteral("offsetInput"));
            QVERIFY(!offset->isEnabled());
            // Finishing an edit on the disabled offset input must still write nothing.
            QMetaObject::invokeMethod(offset, "editingFinished");
        } else {
            // With no table read, the add pop-up stays shut and save sends nothing.
            table->openAdd();
            QVERIFY(!table->popupOpen());
            table->save();
        }
        QVERIFY(table->points().isEmpty());
    }
    QVERIFY(m_pages.settledWrites().isEmpty());
    // The stored table is left exactly as seeded.
    QCOMPARE(stored("30:457"), (json {{"k", 1.0}, {"d", 0.0}, {"0", 1}, {"5000", 2}}));
}

// A reply that holds no table leaves the table unread, as a missing reply
// does: taken as empty, a save would replace the stored table.
void tst_PointTables::replyWithoutTable()
{
    // An array where the correction object is expected.
    store("30:457", json::array({1, 2}));
    LogCapture log;
    auto table = open(Linear, 30, 457);
    QVERIFY(table);
    // The reply arrives after open returns, so the log line is awaited.
    QTRY_VERIFY(!log.lines().filter(QStringLiteral("the reply holds no table")).isEmpty());
    QVERIFY(!table->editor()->property("tableRead").toBool());
    QVERIFY(!table->find(QStringLiteral("addPoint"))->isEnabled());
    QVERIFY(table->points().isEmpty());
    table->save();
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_PointTables::saveDoneOnlyWhenAnswered_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("done");

    // Delay answers the write after 400 ms, and ErrorObject answers it with an error. Save ends up
    // disabled only for the answered case.
    QTest::newRow("answered late") << int(Fault::Delay) << true;
    QTest::newRow("refused") << int(Fault::ErrorObject) << false;
}

void tst_PointTables::saveDoneOnlyWhenAnswered()
{
    QFETCH(int, kind);
    QFETCH(bool, done);

    auto table = open(Linear, 30, 457);
    QVERIFY(table);
    QTRY_VERIFY(table->editor()->property("tableRead").toBool());
    Fault fault;
    fault.kind = Fault::Kind(kind);
    fault.delayMs = 400;
    m_pages.link().setFault(QStringLiteral("writeSensorCorrection"), fault);
    // Row 1 of the default linear table is 5000:5000; its y becomes 4000.
    table->change(1, QStringLiteral("4000"));
    table->save();
    // Sent, not yet answered: still to be saved.
    QVERIFY(table->saveEnabled());
    // Once everything is answered, save stays enabled only when the write was refused.
    QVERIFY(m_pages.webApiIdle());
    QCOMPARE(table->saveEnabled(), !done);
}

void tst_PointTables::mountingOffset()
{
    store("32:17", json {{"-360", 2.0}, {"0", 1.0}, {"90", 93.5}});
    auto table = open(Compass, 32, 17);
    QVERIFY(table);
    QTRY_VERIFY(table->editor()->property("tableRead").toBool());
    // Row 3 is the 90 angle: 93.5 stored minus the offset 2 gives 91.5.
    QCOMPARE(table->points().at(3), QStringLiteral("90:91.5"));

    // A save without changes writes what was stored, with the wrap-around.
    table->change(1, QStringLiteral("28"));
    table->save();
    json saved = stored("32:17");
    QCOMPARE(saved["90"], json(93.5));
    QCOMPARE(saved["0"], json(1.0));
    // 361 is the 0 entry's 1.0 raised by one full turn of 360.
    QCOMPARE(saved["360"], json(361.0));
    QCOMPARE(saved["-360"], json(2.0));
    QCOMPARE(saved["30"], json(30.0));

    // Offset 2 → 3 saves at once: every stored output rises by 1.
    QQuickItem *offset = table->find(QStringLiteral("offsetInput"));
    // invokeMethod on "finish" ends the edit as the input does, and the save follows without the
    // save button.
    findQuickItem(offset, QStringLiteral("field"))->setProperty("text", QStringLiteral("3"));
    QMetaObject::invokeMethod(offset, "finish");
    saved = stored("32:17");
    QCOMPARE(saved["90"], json(94.5));
    QCOMPARE(saved["0"], json(2.0));
    QCOMPARE(saved["360"], json(362.0));
    QCOMPARE(saved["-360"], json(3.0));
    // The shown points are unchanged; only the stored outputs moved with the offset.
    QCOMPARE(table->points().at(3), QStringLiteral("90:91.5"));

    // Offsets stay within half a turn.
    findQuickItem(offset, QStringLiteral("field"))->setProperty("text", QStringLiteral("350"));
    QMetaObject::invokeMethod(offset, "finish");
    QCOMPARE(stored("32:17")["-360"], json(-10.0));
    QCOMPARE(table->root()->property("mountingOffset").toDouble(), -10.0);
}

void tst_PointTables::offsetThatIsNoNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "abc";
    QTest::newRow("empty") << "";
    QTest::newRow("infinite") << "1e999";
}

void tst_PointTables::offsetThatIsNoNumber()
{
    QFETCH(QString, text);
    store("32:17", json {{"-360", 2.0}, {"0", 1.0}});
    auto table = open(Compass, 32, 17);
    QVERIFY(table);
    QTRY_VERIFY(table->editor()->property("tableRead").toBool());
    QQuickItem *offset = table->find(QStringLiteral("offsetInput"));
    findQuickItem(offset, QStringLiteral("field"))->setProperty("text", text);
    // Each bad text is rejected: the field goes back to "2", the offset stays 2, and nothing is
    // written.
    QMetaObject::invokeMethod(offset, "finish");
    QCOMPARE(findQuickItem(offset, QStringLiteral("field"))->property("text").toString(), QStringLiteral("2"));
    QCOMPARE(table->root()->property("mountingOffset").toDouble(), 2.0);
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_PointTables::compassWrapAround()
{
    // Offset 0 and no table, so each row starts at its own angle.
    store("32:17", json {{"-360", 0.0}});
    auto table = open(Compass, 32, 17);
    QVERIFY(table);
    QTRY_VERIFY(table->editor()->property("tableRead").toBool());
    // Setting 359 at angle 0 shows -1, and setting 2 at angle 330 shows 362. Each value is moved
    // by a whole turn to lie near its angle.
    table->change(0, QStringLiteral("359"));
    table->change(11, QStringLiteral("2"));
    QCOMPARE(table->points().first(), QStringLiteral("0:-1"));
    QCOMPARE(table->points().last(), QStringLiteral("330:362"));
    table->save();
    const json saved = stored("32:17");
    QCOMPARE(saved["0"], json(-1.0));
    QCOMPARE(saved["330"], json(362.0));
    // The 360 entry repeats the 0 entry one turn up: -1 + 360 = 359.
    QCOMPARE(saved["360"], json(359.0));
}

void tst_PointTables::stripChartFollowsTheRawInput()
{
    // The raw input is set before the page opens. The chart's latest sample of 1.5 shows the same
    // 1/1000 scaling as load cell keys.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.bus()->setRawValue(31, 41, 1500.0); });
    auto table = open(LoadCell, 31, 41, 201);
    QVERIFY(table);
    QQuickItem *chart = table->find(QStringLiteral("stripChart"));
    // Waits for at least two samples before looking at the last one.
    QTRY_VERIFY(TableDriver::property(chart, "graphPoints").toList().size() >= 2);
    QCOMPARE(TableDriver::property(chart, "graphPoints").toList().last().toDouble(), 1.5);
}

void tst_PointTables::answersAfterThePageWasLeft()
{
    // The read and the write are both answered late. The save is sent and the page closed before
    // the answer comes. Then the page is opened and closed again before its read is answered.
    const Fault late = RpcFaults::delay(300, -1);
    m_pages.link().setFault(QStringLiteral("getSensorCorrection"), late);
    m_pages.link().setFault(QStringLiteral("writeSensorCorrection"), late);
    LogCapture log;
    auto table = open(LoadCell, 31, 41, 201);
    QVERIFY(table);
    QTRY_VERIFY(table->editor()->property("tableRead").toBool());
    table->add(QStringLiteral("1"), QStringLiteral("1"));
    table->add(QStringLiteral("2"), QStringLiteral("2"));
    table->save();
    m_pages.closePage();
    QVERIFY(m_pages.webApiIdle());
    // Reopened without dataID, and closed straight away, while the delayed read is still pending.
    openPointTablePage(LoadCell, {{QStringLiteral("sensorID"), 31}, {QStringLiteral("rawID"), 41}});
    m_pages.closePage();
    QVERIFY(m_pages.webApiIdle());
    // No script error of a callback on a page that is gone.
    QCOMPARE(log.warnings().filter(QStringLiteral("Error")), QStringList());
}

MAROVEX_TEST_MAIN(tst_PointTables)
#include "tst_pointtables.moc"
