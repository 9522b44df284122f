/*
 * Tests the "heading" page against configuration 10 of the simulated box, with a fixture that also
 * reaches the QML page stack. The default boat has variation −1.5 (West) and sensor 32. Checking
 * course over ground disables the sensor choice and hides the compass correction button, which
 * otherwise opens the point table for the chosen sensor. Each test checks writes, the stored
 * settings and a reopened page.
 */
#include "marovextestmain.h"
#include "headingcalibration.h"
#include "jsoncompare.h"
#include "sensorconfigcombobox2.h"
#include "tablefixture.h"
#include "testaddresses.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using nlohmann::json;

// The page "heading" opened by name against the simulated box: variation,
// course over ground as heading, the deviation table it opens and the live
// values.
class tst_HeadingPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void openingWritesNothing();
    void variation_data();
    void variation();
    void courseOverGround();
    void failedReadWritesNothing();
    void compassCorrectionOpensTheTable();
    void liveValues();

private:
    HeadingCalibration *open() { return m_pages.open<HeadingCalibration>(QStringLiteral("heading")); }
    // The heading settings, keyed "10" in the simulated config.
    json heading() { return m_pages.config("settings")["10"]; }

    TableFixture m_pages;
};

void tst_HeadingPage::initTestCase()
{
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::HeadingPageBox)));
}

void tst_HeadingPage::init()
{
    // Every test needs a fresh fixture state; a failure stops the test.
    QVERIFY(m_pages.fresh());
}

void tst_HeadingPage::cleanupTestCase()
{
    m_pages.stop();
}

void tst_HeadingPage::openingWritesNothing()
{
    // use_cog stored before opening; the page must reflect it without writing.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.rpc()->config()["settings"]["10"]["use_cog"] = true; });
    HeadingCalibration *page = open();
    QVERIFY(page);
    QVERIFY(page->cogCheckBox()->isChecked());
    QVERIFY(!page->sensorChoice()->isEnabled());
    QVERIFY(page->correctionButton()->isHidden());
    // Negative variation reads West; zero and positive read East, as variation_data shows.
    QCOMPARE(page->variationEditor()->value(), -1.5);
    QCOMPARE(page->eastWestLabel()->text(), QStringLiteral("West"));
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_HeadingPage::variation_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("written");
    QTest::addColumn<QString>("side");

    // The typed text replaces the whole field and is written as a double.
    QTest::newRow("a tenth west") << "-0.1" << -0.1 << "West";
    QTest::newRow("none") << "0" << 0.0 << "East";
    QTest::newRow("east") << "12.5" << 12.5 << "East";
}

void tst_HeadingPage::variation()
{
    QFETCH(QString, typed);
    QFETCH(double, written);
    QFETCH(QString, side);

    HeadingCalibration *page = open();
    QVERIFY(page);
    QLineEdit *field = page->variationEditor()->findChild<QLineEdit *>();
    field->selectAll();
    QTest::keyClicks(field, typed);
    // Nothing is written while typing.
    QVERIFY(m_pages.settledWrites().isEmpty());
    // Return ends the typing and sends exactly one write.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(page->eastWestLabel()->text(), side);
    QCOMPARE(m_pages.settledWrites(), QStringList {"writeConfigSetting"});
    QCOMPARE(heading()["variation"].get<double>(), written);

    // A reopened page reads the value and side back.
    page = open();
    QCOMPARE(page->variationEditor()->value(), written);
    QCOMPARE(page->eastWestLabel()->text(), side);
}

void tst_HeadingPage::courseOverGround()
{
    HeadingCalibration *page = open();
    QVERIFY(page);
    QVERIFY(!page->correctionButton()->isHidden());
    QTest::mouseClick(page->cogCheckBox(), Qt::LeftButton, {}, QPoint(5, page->cogCheckBox()->height() / 2));
    QVERIFY(page->cogCheckBox()->isChecked());
    // Checking it writes use_cog true at once.
    QCOMPARE(heading()["use_cog"], json(true));
    QVERIFY(!page->sensorChoice()->isEnabled());
    QVERIFY(page->correctionButton()->isHidden());

    page = open();
    QVERIFY(page->cogCheckBox()->isChecked());
    // Unchecking writes false and brings back the sensor choice and button.
    QTest::mouseClick(page->cogCheckBox(), Qt::LeftButton, {}, QPoint(5, page->cogCheckBox()->height() / 2));
    QCOMPARE(heading()["use_cog"], json(false));
    QVERIFY(page->sensorChoice()->isEnabled());
    QVERIFY(!page->correctionButton()->isHidden());

    // Without a sensor there is no table to open.
    page->sensorChoice()->setCurrentIndex(page->sensorChoice()->findData(0));
    QVERIFY(!heading().contains("sensor"));
    QVERIFY(page->correctionButton()->isHidden());
}

void tst_HeadingPage::failedReadWritesNothing()
{
    // The heading settings time out: the variation and the course switch
    // are not the boat's, and a step must not write over the stored ones.
    m_pages.link().failNext(QStringLiteral("getConfigSetting"), -1);
    HeadingCalibration *page = open();
    QVERIFY(page);
    QDoubleSpinBox *variation = page->variationEditor();
    QVERIFY(!variation->isEnabled());
    QCOMPARE(variation->text(), QStringLiteral("not read from the server"));
    // No variation read, so no side is shown.
    QCOMPARE(page->eastWestLabel()->text(), QString());
    QVERIFY(!page->cogCheckBox()->isEnabled());
    // Key press and click on disabled widgets must not write over the stored values.
    QTest::keyClick(variation, Qt::Key_Up);
    QTest::mouseClick(page->cogCheckBox(), Qt::LeftButton, {}, QPoint(5, page->cogCheckBox()->height() / 2));
    QVERIFY(m_pages.settledWrites().isEmpty());
    QCOMPARE(heading()["variation"], json(-1.5));

    // Read again: editable.
    m_pages.link().sim().run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearFaults(); });
    page = open();
    QVERIFY(page->variationEditor()->isEnabled());
    QCOMPARE(page->variationEditor()->value(), -1.5);
    QCOMPARE(page->eastWestLabel()->text(), QStringLiteral("West"));
}

void tst_HeadingPage::compassCorrectionOpensTheTable()
{
    HeadingCalibration *page = open();
    QVERIFY(page);
    QCOMPARE(page->sensorChoice()->sensorId(), 32);
    QTest::mouseClick(page->correctionButton(), Qt::LeftButton);
    // Flushes deferred deletions the click may have queued before the page stack is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(MenuManager::instance()->pageNames().last(), QStringLiteral("calibration/PointTableCompass.qml"));
    TableDriver table(m_pages.qmlPage());
    QVERIFY(table.root());
    // The table receives the raw value number, sensor and sensor name from the page.
    QCOMPARE(table.root()->property("rawID").toInt(), 17);
    QCOMPARE(table.root()->property("sensorID").toInt(), 32);
    QCOMPARE(table.root()->property("sensorName").toString(), QStringLiteral("Fluxgate Compass"));
    // The table is read asynchronously, hence QTRY.
    QTRY_VERIFY(table.editor()->property("tableRead").toBool());
    // The default boat's deviation table, without its mounting offset of 0.
    QCOMPARE(table.points().size(), 12);
    QCOMPARE(table.points().at(1), QStringLiteral("30:31.5"));
    // Opening the table writes nothing.
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_HeadingPage::liveValues()
{
    HeadingCalibration *page = open();
    QVERIFY(page);
    // Live lines are looked up by value number and filled asynchronously.
    QTRY_VERIFY(page->liveLine(1334)->text().contains(QLatin1String("Course over Ground - Magnetic")));
    QVERIFY(page->liveLine(142)->text().contains(QLatin1String("3.10")));
    const QString cog = page->liveLine(1334)->text();
    // A response the page did not ask for leaves the course line unchanged.
    Response other;
    other.request = ValueRequest(103, 3, 1);
    other.status = 1;
    other.value = 5.0;
    page->readData(other);
    QCOMPARE(page->liveLine(1334)->text(), cog);
}

MAROVEX_TEST_MAIN(tst_HeadingPage)
#include "tst_headingpage.moc"
