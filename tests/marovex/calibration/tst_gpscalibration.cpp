/*
 * Tests the "gps" page against configuration 4 of the simulated box. The time zone is stored in
 * seconds but edited in hours with one decimal; a stored mode 1 with a primary GPS is converted on
 * opening; the manual course switch shows or hides its threshold; a failed read leaves editors
 * disabled and blocks the conversion. init adds configuration 4 to sensor 5 so the receiver is
 * offered besides the antenna 28. Each test stores configuration 4, opens the page and checks
 * writeConfigSetting calls and the stored settings.
 */
#include "marovextestmain.h"
#include "gpscalibration.h"
#include "installationpages.h"
#include "jsoncompare.h"
#include "livelines.h"
#include "logcapture.h"
#include "pagefixture.h"
#include "sensorconfigcombobox2.h"
#include "testaddresses.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using nlohmann::json;

// The page "gps" opened by name against the simulated server box:
// configuration 4.
class tst_GPSCalibration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void timeZone_data();
    void timeZone();
    void typedTimeZoneIsWholeSeconds();
    void modeConversion_data();
    void modeConversion();
    void manualCourse();
    void positionChangeIsClamped();
    void failedReadLeavesEditorsDisabled();
    void liveLines();

private:
    GPSCalibration *open() { return m_pages.open<GPSCalibration>(QStringLiteral("gps")); }
    void store(const json &settings);
    json stored() { return m_pages.config("settings")["4"]; }
    // Only writeConfigSetting calls, counted from the reset in init.
    QVector<RpcDispatcher::Call> writes() { return m_pages.settledCalls(QStringLiteral("writeConfigSetting")); }

    PageFixture m_pages;
};

void tst_GPSCalibration::initTestCase()
{
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::GpsPage)));
    // Started once; all tests share the fixture.
    registerInstallationPages();
}

void tst_GPSCalibration::init()
{
    // Reset first, so the sensor list edited below is the restored one.
    m_pages.link().reset();
    // The GPS receiver (5) is offered next to the GPS antenna (28).
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        // Only sensor 5's entry gets configuration 4 in its list.
        for (json &sensor : sim.rpc()->config()["sensors"]) {
            if (sensor["sensorId"] == 5)
                sensor["configIDs"].push_back(4);
        }
    });
}

void tst_GPSCalibration::cleanupTestCase()
{
    m_pages.stop();
}

void tst_GPSCalibration::store(const json &settings)
{
    // Replaces all of configuration 4, so each test sees only the keys it stores.
    m_pages.link().sim().run(
        [settings](ServerBoxSim &sim) { sim.rpc()->config()["settings"]["4"] = settings; });
}

void tst_GPSCalibration::timeZone_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("afterStepUp");
    // Hours are seconds / 3600 to one decimal: 19800 shows 5.5h; one step up adds 0.5h, giving
    // 6.0h = 21600.
    QTest::newRow("19800") << 19800.0 << "5.5h" << 21600.0;
    // 20700 is 5.75h, shown 5.8h; the step works from the shown value, 6.3h = 22680, not 6.25h.
    QTest::newRow("20700") << 20700.0 << "5.8h" << 22680.0;
    // −50400 is −14h, shown at the minimum −12.0h; a step gives −11.5h = −41400.
    QTest::newRow("-50400") << -50400.0 << "-12.0h" << -41400.0;
    // No stored offset shows 0.0h; a step writes 1800.
    QTest::newRow("none") << qQNaN() << "0.0h" << 1800.0;
}

void tst_GPSCalibration::timeZone()
{
    QFETCH(double, stored);
    QFETCH(QString, shown);
    QFETCH(double, afterStepUp);
    // The NaN row stores an empty object: no sensor and no time zone.
    store(qIsNaN(stored) ? json::object() : json {{"sensor", 28}, {"tz_offset", stored}});
    auto *page = open();
    QCOMPARE(page->timeZone()->text(), shown);
    // Neither rounding nor clamping is written on opening.
    QVERIFY(m_pages.settledWrites().isEmpty());

    page->timeZone()->setFocus();
    QTest::keyClick(page->timeZone(), Qt::Key_Up);
    const auto w = writes();
    QCOMPARE(w.size(), 1);
    QCOMPARE(w.first().params, (json {{"configID", 4}, {"name", "tz_offset"}, {"value", afterStepUp}}));
    // The reopened value is seconds / 360 rounded, then /10: 22680 gives 63, 6.3.
    QCOMPARE(open()->timeZone()->value(), std::round(afterStepUp / 360.0) / 10);
}

void tst_GPSCalibration::typedTimeZoneIsWholeSeconds()
{
    auto *page = open();
    QLineEdit *field = page->timeZone()->findChild<QLineEdit *>();
    field->selectAll();
    // 1.1h is 3960 seconds; the value is compared as dumped JSON, so any fractional tail from the
    // product would fail.
    QTest::keyClicks(field, QStringLiteral("1.1"));
    QVERIFY(writes().isEmpty()); // once, when the typing ends
    QTest::keyClick(field, Qt::Key_Return);
    const auto w = writes();
    QCOMPARE(w.size(), 1);
    QCOMPARE(QByteArray::fromStdString(w.first().params["value"].dump()), QByteArray("3960.0"));
}

void tst_GPSCalibration::modeConversion_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("written"); // name=value, in order
    QTest::addColumn<int>("shownSensor");
    // Mode 1 with primary 5 is converted on opening: mode 0 is written, then sensor 5.
    QTest::newRow("mode 1, primary 5") << QByteArray(R"({"mode":1,"primary":5,"sensor":28})")
                                       << QStringList {"mode=0", "sensor=5"} << 5;
    // Without a primary, or with primary 0, nothing is written, sensor 28 stays, and one log line
    // is expected.
    QTest::newRow("mode 1, no primary") << QByteArray(R"({"mode":1,"sensor":28})") << QStringList() << 28;
    QTest::newRow("mode 1, primary 0") << QByteArray(R"({"mode":1,"primary":0,"sensor":28})") << QStringList()
                                       << 28;
    QTest::newRow("mode 0") << QByteArray(R"({"mode":0,"primary":5,"sensor":28})") << QStringList() << 28;
    QTest::newRow("mode 2") << QByteArray(R"({"mode":2,"primary":5,"sensor":28})") << QStringList() << 28;
}

void tst_GPSCalibration::modeConversion()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, written);
    QFETCH(int, shownSensor);
    store(json::parse(settings.toStdString()));
    // Created before opening so it catches the log written while the page loads.
    LogCapture log;
    auto *page = open();
    QStringList w;
    for (const RpcDispatcher::Call &call : writes())
        w << QString::fromStdString(call.params["name"].get<std::string>() + '=' + call.params["value"].dump());
    QCOMPARE(w, written);
    // Nothing besides these writeConfigSetting calls is written.
    QCOMPARE(m_pages.settledWrites().size(), written.size());
    QCOMPARE(page->sensor()->sensorId(), shownSensor);
    QCOMPARE(stored()["sensor"], json(shownSensor));
    // Mode 1 that produced no writes is the refused case.
    const bool refused = written.isEmpty() && settings.contains("\"mode\":1");
    QCOMPARE(log.startingWith(QStringLiteral("GPSCalibration: mode 1 without a primary GPS")).size(),
             refused ? 1 : 0);
}

void tst_GPSCalibration::manualCourse()
{
    // With man_cog false the threshold and its label start hidden.
    store({{"sensor", 28}, {"man_cog", false}, {"man_th", 0.002}});
    auto *page = open();
    QVERIFY(!page->manCog()->isChecked());
    QVERIFY(page->manTh()->isHidden());
    QVERIFY(page->manThLabel()->isHidden());

    // The click writes man_cog true and shows the threshold at four decimals.
    page->manCog()->click();
    QVERIFY(!page->manTh()->isHidden());
    QVERIFY(!page->manThLabel()->isHidden());
    QCOMPARE(stored()["man_cog"], json(true));
    QCOMPARE(page->manTh()->text(), QStringLiteral("0.0020"));
    page->manTh()->setValue(0.0035);
    QCOMPARE(stored()["man_th"], json(0.0035));

    page = open();
    QVERIFY(page->manCog()->isChecked());
    QVERIFY(!page->manTh()->isHidden());
    page->manCog()->click();
    QVERIFY(page->manTh()->isHidden());
    QCOMPARE(stored()["man_cog"], json(false));
    // Three writes since init: man_cog true, man_th, man_cog false; the reopen does not reset the
    // count.
    QCOMPARE(writes().size(), 3);
}

void tst_GPSCalibration::positionChangeIsClamped()
{
    // 0.05 lies above the threshold's maximum and is shown as 0.0100 without being written back.
    store({{"sensor", 28}, {"man_cog", true}, {"man_th", 0.05}});
    auto *page = open();
    QCOMPARE(page->manTh()->text(), QStringLiteral("0.0100"));
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_GPSCalibration::failedReadLeavesEditorsDisabled()
{
    store({{"mode", 1}, {"primary", 5}, {"sensor", 28}, {"tz_offset", 7200}});
    // One getConfigSetting read fails.
    m_pages.link().failNext(QStringLiteral("getConfigSetting"), 1);
    auto *page = open();
    QVERIFY(!page->timeZone()->isEnabled());
    QCOMPARE(page->timeZone()->text(), QStringLiteral("not read from the server"));
    QVERIFY(!page->manCog()->isEnabled());
    // The stored mode 1 with primary 5 would otherwise be converted; the failed read stops it.
    QVERIFY(m_pages.settledWrites().isEmpty()); // no conversion either
    QCOMPARE(stored()["tz_offset"], json(7200));
}

void tst_GPSCalibration::liveLines()
{
    auto *page = open();
    // Live labels are looked up by value number.
    QLabel *sog = page->live()->label(104);
    QTRY_VERIFY(sog->text().startsWith(QStringLiteral("Speed over Ground (SOG)")));
    QTRY_VERIFY(page->live()->label(123)->text().startsWith(QStringLiteral("GPS Status")));
    const QString before = sog->text();
    Response stranger;
    // A response the page did not ask for; none of its labels may show 99.
    stranger.request = ValueRequest(103, 12, 1);
    stranger.status = Response::Valid;
    stranger.value = 99.0;
    page->readData(stranger);
    for (int id : {123, 119, 120, 121, 122, 124, 142, 105, 1334, 104})
        QVERIFY(!page->live()->label(id)->text().contains(QStringLiteral("99")));
}

MAROVEX_TEST_MAIN(tst_GPSCalibration)
#include "tst_gpscalibration.moc"
