/*
 * Tests the alarm page against the simulated server box. init resets the box before each test.
 * Each test then shapes the box's "settings" member directly on the simulation thread, opens the
 * page "alarms" by name, and drives a row's combo box or spin box. It then checks the
 * writeConfigSetting calls the box recorded and what it now stores. Rows 0, 1 and 2 stand for
 * configurations 6, 1353 and 2, and reopening the page after a write checks that it reads back
 * what was stored.
 */
#include "marovextestmain.h"
#include "alarmsetup.h"
#include "configcombobox2.h"
#include "jsoncompare.h"
#include "logcapture.h"
#include "pagefixture.h"
#include "testaddresses.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using nlohmann::json;

// The page "alarms" opened by name against the simulated server box: the
// key "alarm" of configurations 6, 1353 and 2.
class tst_AlarmSetup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void switchOnFromUnset_data();
    void switchOnFromUnset();
    void switchOffRemovesTheKey();
    void thresholdEdits_data();
    void thresholdEdits();
    void storedOutsideRangeIsClampedNotWritten();
    void failedReadDisablesOnlyItsRow();
    void strangersDoNothing();

private:
    // PageFixture::open closes any open page first, so each call gives a page that has read the
    // box afresh.
    AlarmSetup *open() { return m_pages.open<AlarmSetup>(QStringLiteral("alarms")); }
    void clearAlarms();
    // Looks up the ID's string form, 6 giving "6", so it shows what the box holds rather than what
    // the page displays.
    json stored(int configID) { return m_pages.config("settings")[std::to_string(configID)]; }
    // settledCalls makes one more round trip first, so a write the page has just sent is already
    // recorded when this reads the calls.
    QVector<RpcDispatcher::Call> writes()
    {
        return m_pages.settledCalls(QStringLiteral("writeConfigSetting"));
    }

    PageFixture m_pages;
};

void tst_AlarmSetup::initTestCase()
{
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::AlarmPage)));
}

// Clears the recorded calls as well, so writes() in each test sees only that test's writes.
void tst_AlarmSetup::init()
{
    m_pages.link().reset();
}

void tst_AlarmSetup::cleanupTestCase()
{
    m_pages.stop();
}

// Leaves each of the three configurations as an empty object with no "alarm" key, which the page
// shows as OFF.
void tst_AlarmSetup::clearAlarms()
{
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        json &settings = sim.rpc()->config()["settings"];
        for (const char *id : {"6", "1353", "2"})
            settings[id] = json::object();
    });
}

void tst_AlarmSetup::switchOnFromUnset_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("configID");
    QTest::addColumn<double>("threshold");
    // The last column is the threshold written when a row is switched on from unset: 10 for both
    // depths, 30 for wind speed.
    QTest::newRow("Water Depth") << 0 << 6 << 10.0;
    QTest::newRow("Aft Depth") << 1 << 1353 << 10.0;
    QTest::newRow("Wind Speed") << 2 << 2 << 30.0;
}

void tst_AlarmSetup::switchOnFromUnset()
{
    QFETCH(int, row);
    QFETCH(int, configID);
    QFETCH(double, threshold);
    clearAlarms();
    auto *page = open();
    QVERIFY(page);
    const AlarmSetup::Row r = page->rows().value(row);
    QCOMPARE(r.enabled->currentText(), QStringLiteral("OFF"));
    QVERIFY(!r.threshold->isEnabled());
    QVERIFY(writes().isEmpty()); // opening writes nothing

    // Index 1 is ON. It enables the editor and writes the row's default threshold once.
    r.enabled->setCurrentIndex(1);
    QVERIFY(r.threshold->isEnabled());
    const QVector<RpcDispatcher::Call> w = writes();
    QCOMPARE(w.size(), 1);
    QCOMPARE(w.first().params, (json {{"configID", configID}, {"name", "alarm"}, {"value", threshold}}));
    QCOMPARE(stored(configID), (json {{"alarm", threshold}}));
    QCOMPARE(open()->rows().value(row).enabled->currentText(), QStringLiteral("ON"));
}

void tst_AlarmSetup::switchOffRemovesTheKey()
{
    // The built-in box holds a water depth alarm at 2.4 m.
    auto *page = open();
    AlarmSetup::Row r = page->rows().value(0);
    QCOMPARE(r.enabled->currentText(), QStringLiteral("ON"));
    QCOMPARE(r.threshold->value(), 2.4);

    // Switching off writes a null value, which removes the key. The disabled editor keeps 2.4, but
    // a reopened page shows 10.0, as it does for any row with no stored key.
    r.enabled->setCurrentIndex(0);
    QVERIFY(!r.threshold->isEnabled());
    QCOMPARE(r.threshold->value(), 2.4);
    const QVector<RpcDispatcher::Call> w = writes();
    QCOMPARE(w.size(), 1);
    QCOMPARE(w.first().params, (json {{"configID", 6}, {"name", "alarm"}, {"value", nullptr}}));
    QVERIFY(!stored(6).contains("alarm"));

    r = open()->rows().value(0);
    QCOMPARE(r.enabled->currentText(), QStringLiteral("OFF"));
    QCOMPARE(r.threshold->value(), 10.0);
}

void tst_AlarmSetup::thresholdEdits_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("configID");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("threshold");
    QTest::newRow("Water Depth") << 0 << 6 << "3.4" << 3.4;
    QTest::newRow("Aft Depth") << 1 << 1353 << "12.6" << 12.6;
    QTest::newRow("Wind Speed") << 2 << 2 << "25" << 25.0;
}

void tst_AlarmSetup::thresholdEdits()
{
    QFETCH(int, row);
    QFETCH(int, configID);
    QFETCH(QString, typed);
    QFETCH(double, threshold);
    // Stored thresholds make every row open enabled, and they differ from the typed values, so
    // each edit has to write.
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        json &settings = sim.rpc()->config()["settings"];
        settings["6"] = {{"alarm", 2.0}};
        settings["1353"] = {{"alarm", 2.0}};
        settings["2"] = {{"alarm", 20}};
    });
    auto *page = open();
    QDoubleSpinBox *editor = page->rows().value(row).threshold;
    QVERIFY(editor->isEnabled());

    // Typed: one write when the typing ends.
    QLineEdit *field = editor->findChild<QLineEdit *>();
    field->selectAll();
    QTest::keyClicks(field, typed);
    // No write happens while keys are typed; the write comes only when Return ends the edit.
    QVERIFY(writes().isEmpty());
    QTest::keyClick(field, Qt::Key_Return);
    QVector<RpcDispatcher::Call> w = writes();
    QCOMPARE(w.size(), 1);
    QCOMPARE(w.last().params, (json {{"configID", configID}, {"name", "alarm"}, {"value", threshold}}));

    // A step writes at once.
    QTest::keyClick(editor, Qt::Key_Down);
    w = writes();
    QCOMPARE(w.size(), 2);
    QCOMPARE(w.last().params["configID"], json(configID));
    // The step size is not fixed here: the stored value and a reopened page are compared with
    // whatever value the editor reached.
    QCOMPARE(stored(configID)["alarm"].get<double>(), editor->value());
    QCOMPARE(open()->rows().value(row).threshold->value(), editor->value());
}

void tst_AlarmSetup::storedOutsideRangeIsClampedNotWritten()
{
    // 40 is shown as 30.0 on the water depth row. The page neither writes the clamped value back
    // nor changes the box's 40.
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        sim.rpc()->config()["settings"]["6"] = {{"alarm", 40}};
    });
    auto *page = open();
    QCOMPARE(page->rows().value(0).enabled->currentText(), QStringLiteral("ON"));
    QCOMPARE(page->rows().value(0).threshold->value(), 30.0);
    QVERIFY(writes().isEmpty());
    QCOMPARE(stored(6), (json {{"alarm", 40}}));
}

void tst_AlarmSetup::failedReadDisablesOnlyItsRow()
{
    LogCapture log;
    // The first configuration read (water depth) fails.
    m_pages.link().failNext(QStringLiteral("getConfigSetting"), 1);
    auto *page = open();
    // failNext with a count of 1 makes only the first getConfigSetting call fail, so only row 0 is
    // disabled.
    const AlarmSetup::Row failed = page->rows().value(0);
    QVERIFY(!failed.enabled->isEnabled());
    QVERIFY(!failed.threshold->isEnabled());
    QCOMPARE(failed.description->text(), QStringLiteral("not read from the server"));
    QCOMPARE(log.startingWith(QStringLiteral("AlarmSetup: Water Depth not read from the server")).size(), 1);

    // A change asked for all the same writes nothing over the stored 2.4.
    page->changeEnabled(QStringLiteral("Water Depth"), 0);
    QVERIFY(!failed.threshold->isEnabled());

    // The other rows still work after the failed read. The wind row's switch is the only write,
    // and configuration 6 keeps its built-in 2.4.
    const AlarmSetup::Row wind = page->rows().value(2);
    QVERIFY(wind.enabled->isEnabled());
    QCOMPARE(wind.description->text(), QStringLiteral("High wind speed alarm"));
    wind.enabled->setCurrentIndex(1);
    const QVector<RpcDispatcher::Call> w = writes();
    QCOMPARE(w.size(), 1);
    QCOMPARE(w.first().params["configID"], json(2));
    QCOMPARE(stored(6), (json {{"alarm", 2.4}}));
}

void tst_AlarmSetup::strangersDoNothing()
{
    LogCapture log;
    auto *page = open();
    // An unknown name only logs. updateAlarm writes nothing when it is called directly or from a
    // spin box that is not a row's editor.
    page->changeEnabled(QStringLiteral("Boom Angle"), 1);
    page->updateAlarm(12.0); // not sent by a row's editor
    QDoubleSpinBox stranger;
    connect(&stranger, qOverload<double>(&QDoubleSpinBox::valueChanged), page, &AlarmSetup::updateAlarm);
    stranger.setValue(5.0);
    QVERIFY(writes().isEmpty());
    QCOMPARE(log.startingWith(QStringLiteral("AlarmSetup: no alarm named Boom Angle")).size(), 1);
}

MAROVEX_TEST_MAIN(tst_AlarmSetup)
#include "tst_alarmsetup.moc"
