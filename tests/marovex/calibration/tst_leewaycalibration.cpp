/*
 * Drives the leeway calibration page against a simulated server box and checks three things: what
 * the page shows, what it writes back to the box's configuration, and which editors it enables.
 * Each test seeds the box's settings with store(), opens a fresh page with open(), acts on its
 * widgets, and reads the result back with stored() or the fixture's lists of settled writes and
 * calls. init() resets the link before every test, so seeded settings and recorded calls from one
 * test do not carry into the next. shown() reduces the visible widgets to one string, so a whole
 * layout compares at once.
 */
#include "marovextestmain.h"
#include "installationpages.h"
#include "jsoncompare.h"
#include "leewaycalibration.h"
#include "livelines.h"
#include "pagefixture.h"
#include "sensorconfigcombobox2.h"
#include "testaddresses.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPixmap>
#include <QTest>

using nlohmann::json;

// The page "leeway" opened by name against the simulated server box:
// configuration 11.
class tst_LeewayCalibration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void storedFactor_data();
    void storedFactor();
    void externalSensorAndBack();
    void cogSwitch();
    void failedReadLeavesEditorsDisabled();
    void liveLines();

private:
    LeewayCalibration *open() { return m_pages.open<LeewayCalibration>(QStringLiteral("leeway")); }
    void store(const json &settings)
    {
        // Runs inside the simulator, so the page's first read on opening already sees these
        // settings.
        m_pages.link().sim().run(
            [settings](ServerBoxSim &sim) { sim.rpc()->config()["settings"]["11"] = settings; });
    }
    // Reads what the box holds now, which lets a test tell a written value from one the page only
    // shows.
    json stored() { return m_pages.config("settings")["11"]; }
    // The widgets the page shows, by their role.
    static QString shown(LeewayCalibration *page);

    PageFixture m_pages;
};

void tst_LeewayCalibration::initTestCase()
{
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::LeewayPage)));
    registerInstallationPages();
    // The page's drawing is among the program's resources.
    QVERIFY(!QPixmap(QStringLiteral(":leeway")).isNull());
}

void tst_LeewayCalibration::init()
{
    m_pages.link().reset();
}

void tst_LeewayCalibration::cleanupTestCase()
{
    m_pages.stop();
}

// Joins the visible widgets in a fixed order; an empty string means every one is hidden, as with
// an external sensor.
QString tst_LeewayCalibration::shown(LeewayCalibration *page)
{
    QStringList parts;
    if (!page->factor()->isHidden())
        parts << QStringLiteral("factor");
    if (!page->factorLabel()->isHidden())
        parts << QStringLiteral("factorLabel");
    if (!page->formula()->isHidden())
        parts << QStringLiteral("formula");
    if (!page->useCog()->isHidden())
        parts << QStringLiteral("cog");
    if (!page->calculatedLabel()->isHidden())
        parts << QStringLiteral("calculated");
    return parts.join(QLatin1Char(' '));
}

void tst_LeewayCalibration::storedFactor_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<double>("shown");
    // A factor of 0, a negative factor or no factor at all shows 12, 50 is shown as 40, and 12.25
    // stands as it is, all without a write.
    QTest::newRow("0") << QByteArray(R"({"factor":0})") << 12.0;
    QTest::newRow("-1") << QByteArray(R"({"factor":-1})") << 12.0;
    QTest::newRow("none") << QByteArray(R"({})") << 12.0;
    QTest::newRow("50") << QByteArray(R"({"factor":50})") << 40.0;
    QTest::newRow("12.25") << QByteArray(R"({"factor":12.25})") << 12.25;
}

void tst_LeewayCalibration::storedFactor()
{
    QFETCH(QByteArray, settings);
    QFETCH(double, shown);
    const json before = json::parse(settings.toStdString());
    store(before);
    auto *page = open();
    QCOMPARE(page->factor()->value(), shown);
    QVERIFY(page->factor()->isEnabled());
    // Showing a substituted or limited value must not write it back, so the stored settings still
    // equal what was seeded.
    QVERIFY(m_pages.settledWrites().isEmpty());
    QCOMPARE(stored(), before);
    QCOMPARE(page->info()->text(), QStringLiteral("Adjust between 1 and 40. Use 12 as a standard value."));

    // A change by the user is what writes the factor.
    page->factor()->setValue(14.5);
    QCOMPARE(stored()["factor"], json(14.5));
}

void tst_LeewayCalibration::externalSensorAndBack()
{
    store({{"factor", 10.0}});
    auto *page = open();
    QCOMPARE(page->source()->currentText(), QStringLiteral("Calculate inside Q9"));
    QCOMPARE(shown(page), QStringLiteral("factor factorLabel formula cog calculated"));

    // findData selects the entry whose item data is sensor 29; choosing it stores the sensor and
    // hides every widget of the computed leeway.
    page->source()->setCurrentIndex(page->source()->findData(29));
    QCOMPARE(stored()["sensor"], json(29));
    QCOMPARE(shown(page), QString());
    QCOMPARE(page->info()->text(), QStringLiteral("Using external sensor input."));

    page = open();
    QCOMPARE(page->source()->sensorId(), 29);
    QCOMPARE(shown(page), QString());
    // Index 0 is the computed source; leaving the sensor removes the key, and the last write
    // carries a null value.
    page->source()->setCurrentIndex(0);
    QVERIFY(!stored().contains("sensor"));
    QCOMPARE(m_pages.settledCalls(QStringLiteral("writeConfigSetting")).last().params["value"], json());
    QCOMPARE(shown(page), QStringLiteral("factor factorLabel formula cog calculated"));

    // Back to computed with the COG switch on: the COG text, no formula.
    store({{"factor", 10.0}, {"use_cog", true}, {"sensor", 29}});
    page = open();
    page->source()->setCurrentIndex(0);
    QCOMPARE(shown(page), QStringLiteral("cog calculated"));
    QCOMPARE(page->info()->text(), QStringLiteral("Leeway = COG - Heading"));
}

void tst_LeewayCalibration::cogSwitch()
{
    store({{"factor", 10.0}, {"use_cog", false}});
    auto *page = open();
    page->useCog()->click();
    QCOMPARE(stored()["use_cog"], json(true));
    QCOMPARE(shown(page), QStringLiteral("cog calculated"));
    QCOMPARE(page->info()->text(), QStringLiteral("Leeway = COG - Heading"));

    page = open();
    QVERIFY(page->useCog()->isChecked());
    QCOMPARE(shown(page), QStringLiteral("cog calculated"));
    page->useCog()->click();
    QCOMPARE(stored()["use_cog"], json(false));
    QCOMPARE(shown(page), QStringLiteral("factor factorLabel formula cog calculated"));
    QCOMPARE(page->info()->text(), QStringLiteral("Adjust between 1 and 40. Use 12 as a standard value."));
    // Two clicks make exactly two writes, one for each change of the switch.
    QCOMPARE(m_pages.settledWrites().size(), 2);
}

void tst_LeewayCalibration::failedReadLeavesEditorsDisabled()
{
    store({{"factor", 9.5}, {"use_cog", false}});
    // Fails the next two getConfigSetting calls, so the page opens without its settings; the
    // editors stay disabled, nothing is written and the stored 9.5 survives.
    m_pages.link().failNext(QStringLiteral("getConfigSetting"), 2);
    auto *page = open();
    QVERIFY(!page->factor()->isEnabled());
    QCOMPARE(page->factor()->text(), QStringLiteral("not read from the server"));
    QVERIFY(!page->useCog()->isEnabled());
    QVERIFY(m_pages.settledWrites().isEmpty());
    QCOMPARE(stored()["factor"], json(9.5));
}

void tst_LeewayCalibration::liveLines()
{
    auto *page = open();
    // Each live line is looked up by its value id; QTRY waits until the simulator's answers have
    // filled them.
    QTRY_VERIFY(page->live()->label(137)->text().startsWith(QStringLiteral("Leeway")));
    QTRY_VERIFY(page->live()->label(103)->text().startsWith(QStringLiteral("Boatspeed Water")));
    QTRY_VERIFY(page->live()->label(139)->text().startsWith(QStringLiteral("Heel")));
    // A response for value 101, which none of the three live lines shows; the page must not put
    // its 77 into any of them.
    Response stranger;
    stranger.request = ValueRequest(101, 3, 1);
    stranger.status = Response::Valid;
    stranger.value = 77.0;
    page->readData(stranger);
    for (int id : {103, 139, 137})
        QVERIFY(!page->live()->label(id)->text().contains(QStringLiteral("77")));
}

MAROVEX_TEST_MAIN(tst_LeewayCalibration)
#include "tst_leewaycalibration.moc"
