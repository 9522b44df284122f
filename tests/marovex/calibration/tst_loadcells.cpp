/*
 * Tests the load cell page against a simulated box: picking a cell, showing the sensor assigned to
 * it, editing the rated load and description, and opening the calibration table. Cells map to
 * configuration ids from 200 up, with cell n using id 200 + n - 1. init() points cell 1 (id 200)
 * at sensor 31 after fresh() resets the "LoadCell" group. Tests seed settings with setSetting(),
 * open the page, act on it, and check the box's settings and the settled write calls. The last
 * cell chosen is kept in QSettings under "LoadCell/lastID" and restored when the page opens or
 * comes back from the table.
 */
#include "marovextestmain.h"
#include "busservice.h"
#include "jsoncompare.h"
#include "loadcellcalibration.h"
#include "sensorconfigcombobox2.h"
#include "tablefixture.h"
#include "testaddresses.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

using nlohmann::json;

// The page "loadcells" against the simulated box: rated load, description,
// the remembered cell, the raw bridge reading and the calibration table.
class tst_LoadCells : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void openingWritesNothing();
    void ratedLoad();
    void description();
    void failedReadWritesNothing();
    void lastCell_data();
    void lastCell();
    void rawReadingEnablesCalibration();
    void cellChangeShowsItsSensor();

private:
    LoadCellCalibration *open() { return m_pages.open<LoadCellCalibration>(QStringLiteral("loadcells")); }
    void setSetting(const char *configId, const char *key, const json &value)
    {
        // Writes one key of one configuration in the simulator, leaving that configuration's other
        // keys as they were.
        m_pages.link().sim().run([=](ServerBoxSim &sim) { sim.rpc()->config()["settings"][configId][key] = value; });
    }

    TableFixture m_pages;
};

void tst_LoadCells::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("tst_loadcells"));
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::LoadCellPageBox)));
}

void tst_LoadCells::init()
{
    QVERIFY(m_pages.fresh(QStringLiteral("LoadCell")));
    setSetting("200", "sensor", 31);
}

void tst_LoadCells::cleanupTestCase()
{
    m_pages.stop();
}

void tst_LoadCells::openingWritesNothing()
{
    setSetting("200", "rated_load", 10 * 9806.65);
    LoadCellCalibration *page = open();
    QVERIFY(page);
    QCOMPARE(page->cellChoice()->currentText(), QStringLiteral("Load Cell 1"));
    QCOMPARE(page->sensorChoice()->sensorId(), 31);
    // The stored rated load is shown divided by 9806.65, so 10 * 9806.65 appears as "10.00".
    QCOMPARE(page->ratedLoad()->text(), QStringLiteral("10.00"));
    QCOMPARE(page->description()->text(), QStringLiteral("Load Cell 1"));
    QVERIFY(page->ratedLoad()->isEnabled());
    QTRY_VERIFY(page->loadLine()->text().startsWith(QLatin1String("Load Cell 1")));
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_LoadCells::ratedLoad()
{
    LoadCellCalibration *page = open();
    QVERIFY(page);
    QLineEdit *field = page->ratedLoad()->findChild<QLineEdit *>();
    field->selectAll();
    // Typing alone writes nothing. Return commits the value, and 2.5 is stored as 2.5 * 9806.65,
    // then shown again as 2.5 after reopening.
    QTest::keyClicks(field, QStringLiteral("2.5"));
    QVERIFY(m_pages.settledWrites().isEmpty());
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(m_pages.settledWrites(), QStringList {"writeConfigSetting"});
    QCOMPARE(m_pages.config("settings")["200"]["rated_load"].get<double>(), 2.5 * 9806.65);

    page = open();
    QCOMPARE(page->ratedLoad()->value(), 2.5);
}

void tst_LoadCells::description()
{
    LoadCellCalibration *page = open();
    QVERIFY(page);
    page->description()->clear();
    QTest::keyClicks(page->description(), QStringLiteral("Vg"));
    QVERIFY(m_pages.settledWrites().isEmpty());
    // Two characters write nothing; the third sends the whole "Vgs" as the name of value 200.
    QTest::keyClicks(page->description(), QStringLiteral("s"));
    const auto writes = m_pages.settledCalls(QStringLiteral("writeValueConfig"));
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.first().params, (json {{"valueID", 200}, {"name", "Name"}, {"value", "Vgs"}}));

    // Without a sensor there is nothing to describe.
    page->sensorChoice()->setCurrentIndex(0);
    QVERIFY(!page->description()->isEnabled());
    QVERIFY(!page->ratedLoad()->isEnabled());
}

void tst_LoadCells::failedReadWritesNothing()
{
    setSetting("200", "rated_load", 10 * 9806.65);
    LoadCellCalibration *page = open();
    QVERIFY(page);
    QVERIFY(page->ratedLoad()->isEnabled());
    // The cell's settings and name time out on the next refresh.
    m_pages.link().failNext(QStringLiteral("getConfigSetting"), -1);
    m_pages.link().failNext(QStringLiteral("getValueConfig"), -1);
    // refreshOffsets reads the cell again for the current sensor while both reads fail; afterwards
    // neither a key press nor typing may write, and the stored load stays as seeded.
    page->refreshOffsets(page->sensorChoice()->sensorId());
    QVERIFY(!page->ratedLoad()->isEnabled());
    QCOMPARE(page->ratedLoad()->text(), QStringLiteral("not read from the server"));
    QVERIFY(!page->description()->isEnabled());
    QTest::keyClick(page->ratedLoad(), Qt::Key_Up);
    QTest::keyClicks(page->description(), QStringLiteral("Forestay"));
    QVERIFY(m_pages.settledWrites().isEmpty());
    QCOMPARE(m_pages.config("settings")["200"]["rated_load"].get<double>(), 10 * 9806.65);
}

void tst_LoadCells::lastCell_data()
{
    QTest::addColumn<int>("lastId");
    QTest::addColumn<QString>("cell");

    QTest::newRow("cell 8") << 207 << "Load Cell 8";
    QTest::newRow("cell 16") << 215 << "Load Cell 16";
    // Ids outside 200 to 215 fall back to Load Cell 1: 101, 216 just past cell 16, and 31999.
    QTest::newRow("a value that is no cell") << 101 << "Load Cell 1";
    QTest::newRow("just past the cells") << 216 << "Load Cell 1";
    QTest::newRow("no value at all") << 31999 << "Load Cell 1";
}

void tst_LoadCells::lastCell()
{
    QFETCH(int, lastId);
    QFETCH(QString, cell);

    QSettings().setValue(QStringLiteral("LoadCell/lastID"), lastId);
    LoadCellCalibration *page = open();
    QVERIFY(page);
    QCOMPARE(page->cellChoice()->currentText(), cell);
    m_pages.closePage();
    // Closing the page stores the shown cell back: "Load Cell 8".mid(10) is "8", giving 200 + 8 -
    // 1 = 207; a fallback stores 200.
    QCOMPARE(QSettings().value(QStringLiteral("LoadCell/lastID")).toInt(),
             200 + cell.mid(10).toInt() - 1);
}

void tst_LoadCells::rawReadingEnablesCalibration()
{
    // Raw value 41 of sensor 31 reads 1234.0, which is shown as 1.234 mV/V; the calibration button
    // stays disabled until this reading arrives.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.bus()->setRawValue(31, 41, 1234.0); });
    setSetting("207", "sensor", 31);
    QSettings().setValue(QStringLiteral("LoadCell/lastID"), 207);
    LoadCellCalibration *page = open();
    QVERIFY(page);
    QVERIFY(!page->calibrationButton()->isEnabled());
    QTRY_VERIFY(page->calibrationButton()->isEnabled());
    QCOMPARE(page->rawLine()->text(), QStringLiteral("Raw Data from Load Cell: 1.234 mV/V"));

    QTest::mouseClick(page->calibrationButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TableDriver table(m_pages.qmlPage());
    QVERIFY(table.root());
    QCOMPARE(table.root()->property("rawID").toInt(), 41);
    // The table gets the cell's configuration id 207 as its data id and value 41 as its raw id.
    QCOMPARE(table.root()->property("dataID").toInt(), 207);
    QCOMPARE(table.root()->property("sensorID").toInt(), 31);
    QCOMPARE(table.root()->property("sensorName").toString(), QStringLiteral("Load Cell Amplifier"));
    QTRY_VERIFY(table.editor()->property("tableRead").toBool());

    // Back from the table, the page comes up on the same cell.
    page = m_pages.back<LoadCellCalibration>();
    QVERIFY(page);
    QCOMPARE(page->cellChoice()->currentText(), QStringLiteral("Load Cell 8"));
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_LoadCells::cellChangeShowsItsSensor()
{
    LoadCellCalibration *page = open();
    QVERIFY(page);
    QCOMPARE(page->sensorChoice()->sensorId(), 31);
    // Index 4 is cell 5, id 204, which has no sensor, so the rated load and the calibration button
    // are disabled.
    page->cellChoice()->setCurrentIndex(4);
    QCOMPARE(page->sensorChoice()->sensorId(), 0);
    QCOMPARE(page->sensorChoice()->currentText(), QStringLiteral("NOT SELECTED"));
    QVERIFY(!page->ratedLoad()->isEnabled());
    QVERIFY(!page->calibrationButton()->isEnabled());
    // The new choice writes the new cell's configuration.
    page->sensorChoice()->setCurrentIndex(page->sensorChoice()->findData(31));
    // Only the sensor setting of 204 is written; switching back to cell 1 shows sensor 31 again,
    // and cell 2 still has none.
    QCOMPARE(m_pages.settledWrites(), QStringList {"writeConfigSetting"});
    QCOMPARE(m_pages.config("settings")["204"]["sensor"], json(31));
    page->cellChoice()->setCurrentIndex(0);
    QCOMPARE(page->sensorChoice()->sensorId(), 31);
    page->cellChoice()->setCurrentIndex(1);
    QCOMPARE(page->sensorChoice()->sensorId(), 0);
}

MAROVEX_TEST_MAIN(tst_LoadCells)
#include "tst_loadcells.moc"
