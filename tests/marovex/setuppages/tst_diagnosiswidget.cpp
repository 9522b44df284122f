#include "marovextestmain.h"
#include "busservice.h"
#include "diagnosiswidget.h"
#include "jsoncompare.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "rawdatareader.h"
#include "rpcfaults.h"
#include "setuppagefixture.h"
#include "setuppagesservice.h"
#include "testaddresses.h"
#include "valueeditservice.h"

#include <QComboBox>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using nlohmann::json;

// The sensor diagnosis page opened by name against the simulated box, with a
// sensor inventory of its own: its lists, the raw values in their units and
// local times, the interval on a clock of the test's, and renaming.
class tst_DiagnosisWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void listsSensorsAndQuantities();
    void refreshKeepsTheList();
    void defaultBox();
    void valueTexts_data();
    void valueTexts();
    void intervalAndSilence();
    void notATimeOfDayLoggedOnce();
    void definitionsNotRead();
    void unitsFromDataType();
    void renamesTheSensor();

private:
    diagnosisWidget *open();
    void clickRow(QListWidget *list, const QString &text);
    // Publishes the raw value until the page's reader has it.
    void deliver(int sensor, int rawId, const QVariant &value);
    template<typename T> T *child(const char *name) { return m_page->findChild<T *>(QLatin1String(name)); }

    SetupPageFixture m_pages;
    diagnosisWidget *m_page = nullptr;
    qint64 m_now = 1000;
};

namespace {

const char *const inventory = R"({
    "rawDefinitions": [
        {"id": 5, "name": "Firmware Build", "type": 3},
        {"id": 0, "name": "GPS Date", "type": 25},
        {"id": 7, "name": "Unused Here", "type": 3},
        {"id": 2, "name": "Paddle Speed", "type": 1},
        {"name": "Without Id", "type": 3},
        {"id": 1, "name": "GPS Time", "type": 3},
        {"id": 4, "name": "Supply Voltage", "type": 3}
    ],
    "sensors": [
        {"sensorId": 21, "name": "GPS Receiver", "snr": "GPS-21-0001", "active": true, "values": [
            {"rawId": 5, "active": true}, {"rawId": 0, "active": true}, {"rawId": 1, "active": true},
            {"rawId": 6, "active": true}, {"rawId": 3, "active": true}, {"rawId": 4, "active": true},
            {"rawId": 2, "active": false}]},
        {"sensorId": 9, "name": "", "snr": "SNR-09-0042", "active": true, "values": []},
        {"sensorId": 30, "name": "Switched Off", "snr": "OFF-30", "active": false, "values": []}
    ],
    "services": {}
})";

} // namespace

void tst_DiagnosisWidget::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("tst_diagnosiswidget"));
    const bool west = qgetenv("TZ") != "UTC";
    QVERIFY(m_pages.start(west ? TestAddress::DiagnosisWestBox : TestAddress::DiagnosisBox));
}

void tst_DiagnosisWidget::init()
{
    m_pages.closePage();
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        sim.rpc()->loadConfig(inventory);
        sim.rpc()->dispatcher()->clearCalls();
    });
    QVERIFY(m_pages.link().loadDefinitions());
}

void tst_DiagnosisWidget::cleanupTestCase()
{
    m_pages.closePage();
    MenuManager::instance()->reset();
}

diagnosisWidget *tst_DiagnosisWidget::open()
{
    m_page = m_pages.open<diagnosisWidget>("diagnosis");
    if (m_page) {
        m_page->setClock([this] { return m_now; });
        m_page->window()->show();
    }
    return m_page;
}

void tst_DiagnosisWidget::clickRow(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> items = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(items.size() == 1, qPrintable(text));
    list->scrollToItem(items.first());
    const QPoint point = list->visualItemRect(items.first()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

void tst_DiagnosisWidget::deliver(int sensor, int rawId, const QVariant &value)
{
    auto *reader = m_page->findChild<rawDataReader *>();
    QVERIFY(reader);
    QSignalSpy arrived(reader, &rawDataReader::valueChanged);
    m_pages.link().sim().run([=](ServerBoxSim &sim) { sim.bus()->setRawValue(sensor, rawId, value); });
    // The page's subscription may still be settling: publish until it hears.
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (arrived.isEmpty())
                m_pages.link().sim().run(
                    [=](ServerBoxSim &sim) { sim.bus()->publishRawValue(sensor, rawId); });
            return !arrived.isEmpty() || arrived.wait(50);
        },
        5000));
}

void tst_DiagnosisWidget::listsSensorsAndQuantities()
{
    LogCapture log;
    QVERIFY(open());
    auto *sensors = child<QListWidget>("sensorList");
    auto *values = child<QListWidget>("valueList");
    // Active sensors only, by id; one without a name by its serial number.
    QCOMPARE(sensors->count(), 2);
    QCOMPARE(sensors->item(0)->text(), QStringLiteral("SNR-09-0042"));
    QCOMPARE(sensors->item(1)->text(), QStringLiteral("GPS Receiver"));
    QVERIFY(log.contains(QStringLiteral("diagnosis: new sensor")));
    QVERIFY(!child<QLineEdit>("nameEdit")->isVisible());

    clickRow(sensors, QStringLiteral("GPS Receiver"));
    QCOMPARE(child<QLabel>("serialNumber")->text(), QStringLiteral("GPS-21-0001"));
    QCOMPARE(child<QLineEdit>("nameEdit")->text(), QStringLiteral("GPS Receiver"));
    QCOMPARE(child<QLabel>("valueTitle")->text(), QStringLiteral("Select a value"));
    QVERIFY(!child<QLabel>("valueText")->isVisible());
    // By raw id, with the names of the definitions of those ids, wherever
    // they stand in the definition list; raw ids without a definition are
    // left out with a line each.
    QStringList names;
    for (int i = 0; i < values->count(); ++i)
        names << values->item(i)->text();
    QCOMPARE(names,
             QStringList({"GPS Date", "GPS Time", "Paddle Speed", "Supply Voltage", "Firmware Build"}));
    QCOMPARE(values->item(2)->foreground().color(), QColor(QStringLiteral("#909090")));
    QVERIFY(log.contains(QStringLiteral("Unknown RawDataID in use by server: 6")));
    QVERIFY(log.contains(QStringLiteral("Unknown RawDataID in use by server: 3")));
    QVERIFY(log.contains(QStringLiteral("diagnosis: 1 input data definitions without an id left out")));
    QVERIFY(log.contains(QStringLiteral("diagnosis: clicked on sensor 21")));

    // A sensor's new name on the server alone does not change the list.
    log.clear();
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        sim.setupPages()->writeSensorName({{"sensorID", 9}, {"name", "Renamed Elsewhere"}});
    });
    m_page->checkForNew();
    QCOMPARE(sensors->item(0)->text(), QStringLiteral("SNR-09-0042"));

    // An inactive quantity can be chosen like any other.
    clickRow(values, QStringLiteral("Paddle Speed"));
    QVERIFY(log.contains(QStringLiteral("diagnosis: clicked on value: sid 21 id 2 active false")));
    QCOMPARE(child<QLabel>("valueTitle")->text(), QStringLiteral("Paddle Speed"));
    QCOMPARE(child<QLabel>("valueText")->text(), QStringLiteral("loading"));
    QCOMPARE(child<QLabel>("intervalText")->text(), QStringLiteral("---"));
    // Nothing was written.
    QVERIFY(m_pages.link().calls(QStringLiteral("writeSensorName")).isEmpty());
}

// Quantities left out do not make every refresh rebuild the list: the
// user's place in it stays; a changed list is rebuilt.
void tst_DiagnosisWidget::refreshKeepsTheList()
{
    QVERIFY(open());
    clickRow(child<QListWidget>("sensorList"), QStringLiteral("GPS Receiver"));
    auto *values = child<QListWidget>("valueList");
    QCOMPARE(values->count(), 5);
    values->setFixedHeight(60);
    values->scrollToBottom();
    const int scrolled = values->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    QListWidgetItem *first = values->item(0);
    LogCapture log;
    m_page->checkForNew();
    m_page->checkForNew();
    QVERIFY(!log.contains(QStringLiteral("diagnosis: new value")));
    QVERIFY(log.startingWith(QStringLiteral("Unknown RawDataID")).isEmpty());
    QCOMPARE(values->item(0), first);
    QCOMPARE(values->verticalScrollBar()->value(), scrolled);

    // One quantity switched off on the box: listed anew, and said so once.
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        for (auto &sensor : sim.rpc()->config()["sensors"]) {
            if (sensor["sensorId"] == 21)
                sensor["values"][0]["active"] = false;
        }
    });
    m_page->checkForNew();
    m_page->checkForNew();
    QCOMPARE(log.startingWith(QStringLiteral("diagnosis: new value")).size(), 1);
    QCOMPARE(values->count(), 5);
    QCOMPARE(values->item(4)->foreground().color(), QColor(QStringLiteral("#909090")));
}

// The simulator's own boat: its sensors' quantities are all listed by the
// names of their definitions.
void tst_DiagnosisWidget::defaultBox()
{
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.rpc()->loadConfig(JsonRpcService::defaultConfig()); });
    LogCapture log;
    QVERIFY(open());
    clickRow(child<QListWidget>("sensorList"), QStringLiteral("Masthead Unit"));
    auto *values = child<QListWidget>("valueList");
    QStringList names;
    for (int i = 0; i < values->count(); ++i)
        names << values->item(i)->text();
    QCOMPARE(names, QStringList({"Date", "Time", "MHU Wind Angle", "MHU Wind Speed", "MHU Supply Voltage",
                                 "MHU Firmware", "MHU Wind Speed Raw", "MHU Wind Angle Raw"}));
    QVERIFY(log.startingWith(QStringLiteral("Unknown RawDataID")).isEmpty());
    // Every quantity of every sensor has its definition.
    for (const QString &sensor : {QStringLiteral("Depth Sounder"), QStringLiteral("Attitude Sensor"),
                                  QStringLiteral("Angle Sensor Interface"), QStringLiteral("Boatspeed Port")}) {
        clickRow(child<QListWidget>("sensorList"), sensor);
        QVERIFY2(values->count() > 0, qPrintable(sensor));
    }
    QVERIFY(log.startingWith(QStringLiteral("Unknown RawDataID")).isEmpty());
}

void tst_DiagnosisWidget::valueTexts_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<int>("rawId");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("utc");
    QTest::addColumn<QString>("west");
    QTest::newRow("time of day") << "GPS Time" << 1 << QVariant(3600.0) << "01:00:00"
                                 << "20:00:00";
    // No date holds that many seconds, nor does a 64-bit integer.
    QTest::newRow("time beyond every date") << "GPS Time" << 1 << QVariant(1e300) << "1e+300"
                                            << "1e+300";
    QTest::newRow("days since 1970") << "GPS Date" << 0 << QVariant(QStringLiteral("2")) << "1970-01-03"
                                     << "1970-01-02";
    QTest::newRow("four decimals (4)") << "Supply Voltage" << 4 << QVariant(12.345678) << "12.3457"
                                       << "12.3457";
    QTest::newRow("four decimals (5)") << "Firmware Build" << 5 << QVariant(2.14) << "2.1400"
                                       << "2.1400";
    QTest::newRow("speed in knots") << "Paddle Speed" << 2 << QVariant(5.1444444) << "10.00"
                                    << "10.00";
}

void tst_DiagnosisWidget::valueTexts()
{
    QFETCH(QString, quantity);
    QFETCH(int, rawId);
    QFETCH(QVariant, value);
    QFETCH(QString, utc);
    QFETCH(QString, west);
    QVERIFY(open());
    clickRow(child<QListWidget>("sensorList"), QStringLiteral("GPS Receiver"));
    clickRow(child<QListWidget>("valueList"), quantity);
    deliver(21, rawId, value);
    QTRY_COMPARE(child<QLabel>("valueText")->text(), qgetenv("TZ") == "UTC" ? utc : west);
}

void tst_DiagnosisWidget::intervalAndSilence()
{
    QVERIFY(open());
    clickRow(child<QListWidget>("sensorList"), QStringLiteral("GPS Receiver"));
    clickRow(child<QListWidget>("valueList"), QStringLiteral("Supply Voltage"));
    auto *interval = child<QLabel>("intervalText");
    deliver(21, 4, 12.0);
    m_now += 10;
    deliver(21, 4, 12.5);
    // Readings closer than 40 ms show 40 ms.
    QTRY_COMPARE(interval->text(), QStringLiteral("40 ms"));
    m_now += 250;
    deliver(21, 4, 13.0);
    QTRY_COMPARE(interval->text(), QStringLiteral("250 ms"));
    QCOMPARE(child<QLabel>("valueText")->text(), QStringLiteral("13.0000"));
    m_now += 5000;
    m_page->checkForNew();
    QCOMPARE(child<QLabel>("valueText")->text(), QStringLiteral("13.0000"));
    m_now += 1;
    m_page->checkForNew();
    QCOMPARE(child<QLabel>("valueText")->text(), QStringLiteral("no data"));
    QCOMPARE(interval->text(), QStringLiteral("---"));
}

// A raw time no date holds is said once per choice of the quantity, not on
// every reading.
void tst_DiagnosisWidget::notATimeOfDayLoggedOnce()
{
    QVERIFY(open());
    clickRow(child<QListWidget>("sensorList"), QStringLiteral("GPS Receiver"));
    LogCapture log;
    const QString line = QStringLiteral("diagnosis: not a time of day:");
    clickRow(child<QListWidget>("valueList"), QStringLiteral("GPS Time"));
    deliver(21, 1, 1e300);
    deliver(21, 1, 2e300);
    QTRY_COMPARE(child<QLabel>("valueText")->text(), QStringLiteral("2e+300"));
    QCOMPARE(log.startingWith(line).size(), 1);

    clickRow(child<QListWidget>("valueList"), QStringLiteral("Supply Voltage"));
    clickRow(child<QListWidget>("valueList"), QStringLiteral("GPS Time"));
    deliver(21, 1, 3e300);
    QTRY_COMPARE(child<QLabel>("valueText")->text(), QStringLiteral("3e+300"));
    QCOMPARE(log.startingWith(line).size(), 2);
}

// Definitions the box did not give are no empty table without a word: the
// page says so in its log and over its values.
void tst_DiagnosisWidget::definitionsNotRead()
{
    RpcFaults::set(m_pages.link().sim(), QStringLiteral("getInputDataDefinition"), RpcFaults::errorObject(1));
    LogCapture log;
    const QString failed = QStringLiteral("diagnosis: reading the input data definitions failed");
    QVERIFY(open());
    QCOMPARE(log.startingWith(failed).size(), 1);
    QCOMPARE(child<QLabel>("valuesTitle")->text(), QStringLiteral("Input data definitions not read"));
    m_pages.closePage();

    log.clear();
    QVERIFY(open());
    QVERIFY(log.startingWith(failed).isEmpty());
    QCOMPARE(child<QLabel>("valuesTitle")->text(), QStringLiteral("Values"));
}

void tst_DiagnosisWidget::unitsFromDataType()
{
    LogCapture log;
    QVERIFY(open());
    clickRow(child<QListWidget>("sensorList"), QStringLiteral("GPS Receiver"));
    clickRow(child<QListWidget>("valueList"), QStringLiteral("Paddle Speed"));
    // The units of the definition's data type, asked for by type id; filling
    // the box is no choice of the user.
    const auto asked = m_pages.link().calls(QStringLiteral("getDataType"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().params, json({{"typeID", 1}}));
    auto *units = child<QComboBox>("unitBox");
    QStringList texts;
    for (int i = 0; i < units->count(); ++i)
        texts << units->itemText(i);
    QCOMPARE(texts, QStringList({"kn", "m/s", "km/h"}));
    QVERIFY(units->isEnabled());
    QVERIFY(log.startingWith(QStringLiteral("name: ")).isEmpty());

    deliver(21, 2, 5.1444444);
    QTRY_COMPARE(child<QLabel>("valueText")->text(), QStringLiteral("10.00"));
    units->setFocus();
    QTest::keyClick(units, Qt::Key_Down);
    QCOMPARE(units->currentText(), QStringLiteral("m/s"));
    // The last reading again, in the new unit.
    QCOMPARE(child<QLabel>("valueText")->text(), QStringLiteral("5.14"));
    QVERIFY(log.contains(QStringLiteral("name:  \"Unit\" val:  \"m/s\"")));

    // A quantity whose type has no units: an empty, disabled box and the
    // value unconverted.
    clickRow(child<QListWidget>("valueList"), QStringLiteral("GPS Time"));
    QCOMPARE(units->count(), 1);
    m_pages.link().sim().run(
        [](ServerBoxSim &sim) { sim.valueEdit()->dataTypes()["3"]["units"] = json::array(); });
    clickRow(child<QListWidget>("valueList"), QStringLiteral("Paddle Speed"));
    clickRow(child<QListWidget>("valueList"), QStringLiteral("GPS Time"));
    QCOMPARE(units->count(), 0);
    QVERIFY(!units->isEnabled());
}

void tst_DiagnosisWidget::renamesTheSensor()
{
    QVERIFY(open());
    auto *sensors = child<QListWidget>("sensorList");
    clickRow(sensors, QStringLiteral("SNR-09-0042"));
    auto *name = child<QLineEdit>("nameEdit");
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Mast"));
    // Every keystroke writes once; the list shows the new name at once.
    QCOMPARE(sensors->item(0)->text(), QStringLiteral("Mast"));
    QCOMPARE(sensors->currentRow(), 0);
    QTRY_COMPARE(m_pages.link().calls(QStringLiteral("writeSensorName")).size(), 4);
    const auto writes = m_pages.link().calls(QStringLiteral("writeSensorName"));
    QCOMPARE(writes.first().params, json({{"sensorID", 9}, {"name", "M"}}));
    QCOMPARE(writes.last().params, json({{"sensorID", 9}, {"name", "Mast"}}));
    // The box has the name, as a fresh page shows.
    m_pages.closePage();
    QVERIFY(open());
    QCOMPARE(child<QListWidget>("sensorList")->item(0)->text(), QStringLiteral("Mast"));
    const auto list = getSensorList(true);
    QVERIFY(std::any_of(list.begin(), list.end(), [](const SensorInfo &s) { return s.name == "Mast"; }));
}

MAROVEX_TEST_MAIN(tst_DiagnosisWidget)
#include "tst_diagnosiswidget.moc"
