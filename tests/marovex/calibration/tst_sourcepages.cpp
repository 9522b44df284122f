/*
 * Tests the engine, external-processor and waypoint pages, opened by name through PageFixture as
 * SourcePage objects against the simulated server box. requests checks that each page polls every
 * 500 ms, and which data ids, in which order and with which flag, it asks its channel for. replies
 * seeds one boat value with a status and waits for the text of the label at a given grid cell.
 * otherIdsIgnored feeds readData a reply for an id the page never requested, and
 * sourceChoiceStored follows an engine source choice into the stored settings and back through a
 * reopen; init resets the link before every test.
 */
#include "marovextestmain.h"
#include "boatstate.h"
#include "enginecalibration.h"
#include "externalprocessor.h"
#include "jsoncompare.h"
#include "pagefixture.h"
#include "sensorconfigcombobox2.h"
#include "testaddresses.h"
#include "unit.h"
#include "waypointcalibration.h"

#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QTest>

using nlohmann::json;

// The source pages opened by name against the simulated server box: what
// they request, where each live value shows, and the stored source choice.
class tst_SourcePages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void requests_data();
    void requests();
    void replies_data();
    void replies();
    void otherIdsIgnored();
    void sourceChoiceStored();

private:
    PageFixture m_pages;
};

void tst_SourcePages::initTestCase()
{
    // Starts the fixture once for the class; a failure skips every test.
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::SourcePages)));
}

void tst_SourcePages::init()
{
    m_pages.link().reset();
}

void tst_SourcePages::cleanupTestCase()
{
    m_pages.stop();
}

void tst_SourcePages::requests_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVector<int>>("ids");
    QTest::addColumn<int>("flag");
    QVector<int> engine;
    // Engine requests the 32 consecutive ids 1301 to 1332.
    for (int id = 1301; id <= 1332; ++id)
        engine << id;
    QTest::newRow("engine") << "engine" << engine << 0;
    QTest::newRow("extprocessor") << "extprocessor"
                                  << QVector<int> {1400, 1401, 1402, 1403, 1404, 1405, 1406, 1407, 1408, 1409}
                                  << 0;
    // QCOMPARE on the vectors is order-sensitive, so waypoints must request 172 and 173 before 170
    // and 171; only waypoints sends flag 1.
    QTest::newRow("waypoints") << "waypoints" << QVector<int> {172, 173, 170, 171, 174, 1357, 1358} << 1;
}

void tst_SourcePages::requests()
{
    QFETCH(QString, name);
    QFETCH(QVector<int>, ids);
    QFETCH(int, flag);
    auto *page = m_pages.open<SourcePage>(name);
    QVERIFY(page);
    // QTimer intervals are in milliseconds, so the page polls every half second and is already
    // running when opened.
    QCOMPARE(page->pollTimer()->interval(), 500);
    QVERIFY(page->pollTimer()->isActive());
    QVector<int> requested;
    // Each request the page registered must carry the row's flag, and together they must list
    // exactly the expected ids.
    for (const ValueRequest &request : page->channel()->valueRequests()) {
        requested << request.dataId;
        QCOMPARE(int(request.flag), flag);
    }
    QCOMPARE(requested, ids);
    // Opening and the first polls write no configuration.
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_SourcePages::replies_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("gridRow");
    QTest::addColumn<int>("column");

    // The factor between the value and the display is 100000: 150000 shows as 1.5bar, and 200000
    // as 2.0bar in the next row; engine 1 shows its caption in column 0.
    QTest::newRow("engine 1 boost") << "engine" << 1303 << QVariant(150000.0) << 1 << "Boost Pressure: 1.5bar"
                                    << 4 << 0;
    // Engine 2's column 1 holds only the value; the caption is in engine 1's label on the same
    // row.
    QTest::newRow("engine 2 boost, no caption")
        << "engine" << 1304 << QVariant(200000.0) << 1 << "2.0bar" << 4 << 1;
    // An integer value shows without decimals.
    QTest::newRow("engine 2 gear") << "engine" << 1328 << QVariant(qlonglong(1)) << 1 << "1" << 17 << 1;
    // Heel is placed in row 6, right above depth in row 7; 12.34 rounds to one decimal, 12.3°.
    QTest::newRow("heel between boatspeed and depth") << "extprocessor" << 1408 << QVariant(12.34) << 1
                                                      << "Heel - External Processor: 12.3\u00B0" << 6 << 0;
    // Status 0 replaces the value with "no data", whatever the value is.
    QTest::newRow("no data") << "extprocessor" << 1408 << QVariant(12.34) << 0
                             << "Heel - External Processor: no data" << 6 << 0;
    // Status 2 appends ", unreliable"; AWA shows no decimals, so 30.0 gives 30°.
    QTest::newRow("unreliable") << "extprocessor" << 1400 << QVariant(30.0) << 2
                                << "AWA - External Processor: 30\u00B0, unreliable" << 3 << 0;
    // Status 3 appends ", ALARM"; depth keeps two decimals, so 2.5 gives 2.50m.
    QTest::newRow("alarm") << "extprocessor" << 1403 << QVariant(2.5) << 3
                           << "Depth - External Processor: 2.50m, ALARM" << 7 << 0;
    // Bearing keeps two decimals: 123.456 gives 123.46°.
    QTest::newRow("bearing, two decimals") << "waypoints" << 172 << QVariant(123.456) << 1
                                           << "Bearing to Waypoint Great Circle: 123.46\u00B0" << 3 << 0;
    // A string value is shown verbatim, markup included, because replies also checks that the
    // label uses plain text.
    QTest::newRow("a text shown plainly")
        << "waypoints" << 1357 << QVariant(QStringLiteral("<b>54 21.500N</b>")) << 1
        << "Waypoint Latitude: <b>54 21.500N</b>" << 11 << 0;
}

void tst_SourcePages::replies()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    QFETCH(QVariant, value);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(int, gridRow);
    QFETCH(int, column);

    // The value is set in the simulated boat before the page opens; the 3000 ms QTRY timeout
    // allows several 500 ms polls for it to appear.
    m_pages.link().sim().run([&](ServerBoxSim &sim) { sim.boat()->setValue(id, value, status); });
    auto *page = m_pages.open<SourcePage>(name);
    QVERIFY(page);
    QLabel *label = page->valueLabel(id);
    auto *grid = qobject_cast<QGridLayout *>(page->layout());
    // The label for the id must be exactly the widget at the expected grid cell, which pins the
    // page's layout.
    QCOMPARE(grid->itemAtPosition(gridRow, column)->widget(), label);
    // Plain text keeps markup in a string value from being rendered.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), text, 3000);
}

void tst_SourcePages::otherIdsIgnored()
{
    struct Case
    {
        const char *page;
        int id;
    };
    // 175 follows 174 among the waypoint ids and 1410 follows 1409 among the external-processor
    // ids; neither is requested.
    for (const Case &c : {Case {"waypoints", 175}, Case {"extprocessor", 1410}}) {
        auto *page = m_pages.open<SourcePage>(QString::fromLatin1(c.page));
        QVERIFY(page);
        // With polling stopped, no real reply can change a label while the hand-made one is
        // checked.
        page->pollTimer()->stop();
        Response reply;
        reply.request = ValueRequest(c.id, 3, 1);
        reply.status = 1;
        reply.value = 5.0;
        // readData is called directly, the same way a reply from the channel is handed to the
        // page.
        page->readData(reply);
        // valueLabel returns null for the unrequested id, so every label on the page is checked
        // for the value's text.
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (page->valueLabel(c.id) != label && label->text().contains(QLatin1String("5.0")))
                QFAIL(qPrintable(label->text()));
        }
        // The page creates no label for an id it did not request.
        QVERIFY(!page->valueLabel(c.id));
    }
}

void tst_SourcePages::sourceChoiceStored()
{
    auto *page = m_pages.open<EngineCalibration>(QStringLiteral("engine"));
    QVERIFY(page);
    // On a fresh configuration, source 1 starts at Engine Gateway Port.
    QCOMPARE(page->source(1)->currentText(), QStringLiteral("Engine Gateway Port"));
    const int starboard = page->source(1)->findText(QStringLiteral("Engine Gateway Starboard"));
    // findText returns -1 when the entry is missing; > 0 also requires that it is not the first
    // entry.
    QVERIFY(starboard > 0);
    page->source(1)->setCurrentIndex(starboard);
    // Choosing starboard for source 1 stores both sensor1 and sensor2 of configuration 13 as 16,
    // so source 2 follows source 1.
    QCOMPARE(m_pages.config("settings")["13"], (json {{"sensor1", 16}, {"sensor2", 16}}));

    // Reopened, both sources read the stored choice instead of their defaults.
    page = m_pages.open<EngineCalibration>(QStringLiteral("engine"));
    QCOMPARE(page->source(1)->currentText(), QStringLiteral("Engine Gateway Starboard"));
    QCOMPARE(page->source(2)->currentText(), QStringLiteral("Engine Gateway Starboard"));
}

MAROVEX_TEST_MAIN(tst_SourcePages)
#include "tst_sourcepages.moc"
