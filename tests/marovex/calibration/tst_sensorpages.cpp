/*
 * Tests the calibration pages named "sensors" and "environment" as PageFixture opens them against
 * the simulated server box. initTestCase starts the fixture once for the whole class and sets the
 * simulated bus publish interval, and init resets the link before every test. pages checks, for
 * each page, its grid rows, their tab titles, how many of three reading lines each row keeps in
 * its layout, the one raw-data client that owns every row's reader, and that opening settles no
 * writes. boomRow seeds a correction and a raw value for the boom row, then follows an offset step
 * and a sensor choice through reopenings of the page.
 */
#include "marovextestmain.h"
#include "busservice.h"
#include "configdoublespinbox2.h"
#include "configsensorwidget.h"
#include "envcalibration.h"
#include "jsoncompare.h"
#include "pagefixture.h"
#include "rawdatareader.h"
#include "sensorcalibration.h"
#include "sensorconfigcombobox2.h"
#include "testaddresses.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using nlohmann::json;

// The "sensors" and "environment" pages opened by name against the simulated
// server box: their rows, their one raw-data client, and that opening them
// writes nothing.
class tst_SensorPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void pages_data();
    void pages();
    void boomRow();

private:
    PageFixture m_pages;
};

void tst_SensorPages::initTestCase()
{
    // If initTestCase fails, QTest skips every test of the class, so a fixture that cannot start
    // stops the whole run here.
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::SensorPages)));
    // The interval is set once for the class, so the raw values that boomRow's QTRY_COMPARE checks
    // wait for are published to the page.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.bus()->setPublishInterval(30); });
}

void tst_SensorPages::init()
{
    // Runs before each test function and, for pages, before each data row.
    m_pages.link().reset();
}

void tst_SensorPages::cleanupTestCase()
{
    m_pages.stop();
}

void tst_SensorPages::pages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QVector<int>>("lines"); // reading lines per row

    // Six rows with one reading line each; the list order is the grid's row order, top to bottom.
    QTest::newRow("sensors") << "sensors"
                             << QStringList {"Rudder Angle",     "Mast Rotation", "Boom Position",
                                             "Trimtab Position", "Canard Angle",  "Keel Angle"}
                             << QVector<int> {1, 1, 1, 1, 1, 1};
    // Environment rows differ in how many of their three reading lines stay in the layout: 2, 2, 1
    // and 3.
    QTest::newRow("environment") << "environment"
                                 << QStringList {"Water Temperature", "Air Temperature", "Relative Humidity",
                                                 "Barometric Pressure"}
                                 << QVector<int> {2, 2, 1, 3};
}

void tst_SensorPages::pages()
{
    QFETCH(QString, name);
    QFETCH(QStringList, titles);
    QFETCH(QVector<int>, lines);

    QWidget *page = m_pages.open<QWidget>(name);
    QVERIFY(page);
    // The page's layout must be a grid whose item count equals the number of titles, so each row
    // is a single widget in column 0.
    auto *grid = qobject_cast<QGridLayout *>(page->layout());
    QVERIFY(grid);
    QCOMPARE(grid->count(), titles.size());
    // Exactly one rawDataClient per page, however many rows it has.
    const QList<rawDataClient *> clients = page->findChildren<rawDataClient *>();
    QCOMPARE(clients.size(), 1);
    for (int i = 0; i < titles.size(); ++i) {
        // Row i sits at grid cell (i, 0); a widget of any other type gives null and fails the
        // QVERIFY.
        auto *row = qobject_cast<configSensorWidget *>(grid->itemAtPosition(i, 0)->widget());
        QVERIFY(row);
        auto *tabs = row->findChild<QTabWidget *>();
        // The row's first tab carries its title.
        QCOMPARE(tabs->tabText(0), titles.at(i));
        // A reading line counts as shown only while its parent's layout still holds it (indexOf >=
        // 0); Relative Humidity, for example, keeps 1 of its 3.
        int shown = 0;
        for (int l = 0; l < 3; ++l)
            shown += row->readingLine(l)->parentWidget()->layout()->indexOf(row->readingLine(l)) >= 0 ? 1 : 0;
        QCOMPARE(shown, lines.at(i));
    }
    // Every row's reader hangs on the page's one client.
    QCOMPARE(clients.first()->findChildren<rawDataReader *>().size(), titles.size());
    // Opening a page must not write configuration back to the server.
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_SensorPages::boomRow()
{
    // The boom's sensor is stored under configuration 107; its raw id is 137.
    m_pages.link().sim().run([](ServerBoxSim &sim) {
        // Key "13:137" joins sensor id 13 and raw id 137; k is the value the gain editor shows and
        // d is the value the offset editor steps.
        sim.rpc()->config()["corrections"]["13:137"] = json {{"k", 2.0}, {"d", 1.0}};
        sim.bus()->setRawValue(13, 137, 3.0);
    });
    auto *page = m_pages.open<SensorCalibration>(QStringLiteral("sensors"));
    QVERIFY(page);
    // Index 2 is Boom Position in the sensors page's row order.
    configSensorWidget *boom = page->rows().at(2);
    QCOMPARE(boom->rawID(), 137);
    QCOMPARE(boom->sensorChoice()->sensorId(), 13);
    QCOMPARE(boom->gainEditor()->value(), 2.0);
    // Raw 3.00 times k 2.0 plus d 1.0 gives 7.00; QTRY_COMPARE polls until the published raw value
    // arrives.
    QTRY_COMPARE(boom->readingLine(0)->text(), QStringLiteral("Raw: 3.00 deg   with correction: 7.00 deg"));

    // Re-opened, the page shows the correction a step stored.
    QTest::mouseClick(boom->offsetEditor()->findChild<QPushButton *>(QStringLiteral("upButton")), Qt::LeftButton);
    // One up-click moves d from 1.0 to 1.1, and the correction is written at once with k kept at
    // 2.0.
    QCOMPARE(m_pages.config("corrections")["13:137"], (json {{"k", 2.0}, {"d", 1.1}}));
    // A fresh open must read the stored correction back: 3.00 × 2.0 + 1.1 = 7.10.
    page = m_pages.open<SensorCalibration>(QStringLiteral("sensors"));
    boom = page->rows().at(2);
    QCOMPARE(boom->offsetEditor()->value(), 1.1);
    QTRY_COMPARE(boom->readingLine(0)->text(), QStringLiteral("Raw: 3.00 deg   with correction: 7.10 deg"));

    // Re-opened, the page shows what a choice stored.
    boom->sensorChoice()->setCurrentIndex(0);
    // Index 0 is NOT SELECTED; choosing it removes the sensor key from configuration 107's
    // settings instead of storing a value.
    QVERIFY(!m_pages.config("settings")["107"].contains("sensor"));
    page = m_pages.open<SensorCalibration>(QStringLiteral("sensors"));
    QCOMPARE(page->rows().at(2)->sensorChoice()->currentText(), QStringLiteral("NOT SELECTED"));
    // Checked without QTRY, so the reading line already asks for a choice as the page opens, and
    // no raw value is shown.
    QCOMPARE(page->rows().at(2)->readingLine(0)->text(), QStringLiteral("(choose sensor)"));
}

MAROVEX_TEST_MAIN(tst_SensorPages)
#include "tst_sensorpages.moc"
