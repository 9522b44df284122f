/*
 * Drives the MHU, TWA and TWS offset wizard pages against a PageFixture that hosts a simulated
 * server, and checks their labels, buttons, message boxes and the correction writes that reach the
 * server. Whole-run tests attach a RunDriver to a wizard, advance run time on a
 * ManualCalibrationClock and press buttons at set points. Unit-style tests instead push Response
 * objects straight into readData, or angles into newValueReceived, while nothing polls.
 * initTestCase starts the fixture once, init resets its link before each test, and cleanup closes
 * the open page. Results on the server are read back through the fixture's config and its record
 * of settled RPC calls.
 */
#include "marovextestmain.h"
#include "childwidget.h"
#include "jsoncompare.h"
#include "logcapture.h"
#include "manualcalibrationclock.h"
#include "messageboxcatcher.h"
#include "mhuoffsetwizard.h"
#include "pagefixture.h"
#include "rundriver.h"
#include "testaddresses.h"
#include "twaoffsetwizard.h"
#include "twsoffsetwizard.h"
#include "windwizardpages.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <limits>

using nlohmann::json;

namespace {

// Resolves a recorded run by file name under the directory the build supplies as VELTORA_RUNS_DIR.
QString runFile(const char *name)
{
    return QDir(QStringLiteral(VELTORA_RUNS_DIR)).filePath(QLatin1String(name));
}

// Builds a reply as the server would send it for one value. Id 112 is requested with 12 and every
// other id with 3, matching the requests pagesByName expects. Status defaults to 1, a usable
// reply.
Response reply(int dataId, const QVariant &value, int status = 1)
{
    Response res;
    res.request = ValueRequest(dataId, dataId == 112 ? 12 : 3, 1);
    res.status = status;
    res.value = value;
    return res;
}

// Returns a label's or button's text; a missing widget yields "(no name)" so comparisons fail with
// a readable value instead of touching a null pointer.
QString text(QWidget *page, const char *name)
{
    if (auto *label = child<QLabel>(page, name))
        return label->text();
    if (auto *button = child<QPushButton>(page, name))
        return button->text();
    return QStringLiteral("(no %1)").arg(QLatin1String(name));
}

// Checks that the button exists and is enabled before clicking, so a test never presses a button
// the user could not.
void click(QWidget *page, const char *name)
{
    auto *button = child<QPushButton>(page, name);
    QVERIFY2(button, name);
    QVERIFY2(button->isEnabled(), name);
    button->click();
}

} // namespace

// The wind offset wizards against the simulated server box: whole runs of
// the simulator's run player through each wizard, the wizards' states and
// refusals, and what they do with missing or broken data.
class tst_WindWizards : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void mhuRun_data();
    void mhuRun();
    void twaRun_data();
    void twaRun();
    void twsRun();
    void mhuRunWithBrokenData();

    void mhuStates();
    void mhuSilentTack();
    void mhuWithoutSensor();
    void mhuNotStored_data();
    void mhuNotStored();
    void pointNotStored_data();
    void pointNotStored();
    void twaKinds();
    void twaSignRule_data();
    void twaSignRule();
    void twaClasses_data();
    void twaClasses();
    void twaMissingData();
    void twsRefusals_data();
    void twsRefusals();
    void twsDropoutsAndNaN();
    void pagesByName();
    void pageGoneWithItsTimerDue();

private:
    // Closes the open page before pushing a new MHU page, so only one wizard sits on the stack.
    MHUOffsetWizard *openMhu(int sensorId);
    template<typename Page> Page *openByName(const char *name);
    // Every writeCorrectionPoint call the fixture has seen settle, in order, with its params.
    QVector<RpcDispatcher::Call> pointWrites()
    {
        return m_pages.settledCalls(QStringLiteral("writeCorrectionPoint"));
    }
    // z of the server's point at (x, y) of the table, null when there is none.
    json heldPoint(const char *type, double x, double y)
    {
        const json points = m_pages.config("correctionPoints")[type];
        for (const json &point : points) {
            // Exact double equality works because tests look up the same x and y they expect the
            // wizard to write.
            if (point["x"].get<double>() == x && point["y"].get<double>() == y)
                return point["z"];
        }
        return nullptr;
    }

    // Shared by all slots: started in initTestCase and stopped in cleanupTestCase.
    PageFixture m_pages;
};

void tst_WindWizards::initTestCase()
{
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::WindWizards)));
    // Registration lets openByName build "twawizard" and "twswizard" pages from their names.
    registerWindWizardPages();
}

void tst_WindWizards::init()
{
    m_pages.link().reset();
}

void tst_WindWizards::cleanup()
{
    m_pages.closePage();
}

void tst_WindWizards::cleanupTestCase()
{
    m_pages.stop();
}

MHUOffsetWizard *tst_WindWizards::openMhu(int sensorId)
{
    m_pages.closePage();
    // The page stack is the parent and the page is pushed under an empty name; pagesByName expects
    // exactly that empty name in the stack's list.
    auto *wizard = new MHUOffsetWizard(sensorId, MenuManager::instance()->pageStack());
    MenuManager::instance()->pushPage(wizard, QString());
    return wizard;
}

template<typename Page> Page *tst_WindWizards::openByName(const char *name)
{
    return m_pages.open<Page>(QLatin1String(name));
}

void tst_WindWizards::mhuRun_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("tack2Awa"); // as the sensor sends it

    // The same sailed run reads "-23." from a sensor sending +-180 and "336." from one sending
    // 0..360, and both must end at an offset of about -3.
    QTest::newRow("two-tacks") << runFile("two-tacks.json") << "-23.";
    QTest::newRow("north-wind-tacks, 0..360 sensor") << runFile("north-wind-tacks.json") << "336.";
}

void tst_WindWizards::mhuRun()
{
    QFETCH(QString, file);
    QFETCH(QString, tack2Awa);

    // Nothing advances until driver.runTo moves the manual clock forward.
    ManualCalibrationClock clock;
    RunDriver driver(m_pages.link().sim(), clock);
    MHUOffsetWizard *wizard = openMhu(1);
    QVERIFY(driver.attach(wizard));
    QVERIFY(driver.load(file));

    // Tack 1 runs from run time 20 to 195 and tack 2 from 240 to 415; the gap between them is
    // outside both tacks.
    QVERIFY(driver.runTo(20));
    click(wizard, "startStopButton");
    QCOMPARE(text(wizard, "startStopButton"), QStringLiteral("End Tack1 Run"));
    QVERIFY(driver.runTo(195));
    // A steady tack must leave the quality bar above 70.
    QVERIFY(child<QProgressBar>(wizard, "tack1Quality")->value() > 70);
    click(wizard, "startStopButton");
    // Ending tack 1 on its own must not produce a result.
    QCOMPARE(text(wizard, "resultLabel"), QString());
    QVERIFY(driver.runTo(240));
    click(wizard, "startStopButton");
    QVERIFY(driver.runTo(415));
    click(wizard, "startStopButton");
    QVERIFY2(text(wizard, "tack2Awa").startsWith(tack2Awa), qPrintable(text(wizard, "tack2Awa")));
    QVERIFY(text(wizard, "resultLabel").startsWith(QStringLiteral("Calculated MHU Offset:-")));
    QVERIFY(std::fabs(wizard->offset() + 3.0) < 0.05);
    QVERIFY(child<QPushButton>(wizard, "acceptButton")->isVisibleTo(wizard));

    MessageBoxCatcher boxes;
    click(wizard, "acceptButton");
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Calibration Offset"));
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("MHU offset calibration stored!"));
    QCOMPARE(boxes.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Accepting stores a scale k of 1.0 and the offset as d under the key "1:31".
    const json correction = m_pages.config("corrections")["1:31"];
    QCOMPARE(correction["k"].get<double>(), 1.0);
    QVERIFY(std::fabs(correction["d"].get<double>() + 3.0) < 0.05);
}

void tst_WindWizards::twaRun_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind"); // the run button's name, without "Button"
    QTest::addColumn<int>("twsClass");
    QTest::addColumn<int>("nominalTwa");
    QTest::addColumn<double>("offset");

    QTest::newRow("two-tacks") << runFile("two-tacks.json") << "upwind" << 10 << 40 << -2.0;
    QTest::newRow("north-wind-tacks") << runFile("north-wind-tacks.json") << "upwind" << 10 << 40 << -2.0;
    QTest::newRow("reacher-tacks") << runFile("reacher-tacks.json") << "reacher" << 10 << 90 << -3.0;
    QTest::newRow("downwind-gybes") << runFile("downwind-gybes.json") << "downwind" << 15 << 135 << 1.5;
}

void tst_WindWizards::twaRun()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(int, twsClass);
    QFETCH(int, nominalTwa);
    QFETCH(double, offset);
    // "upwind" becomes "upwindButton". The sibling button is reacher for upwind and upwind for the
    // other kinds. name is the capitalised kind used in the result text, for example "Upwind".
    const QByteArray button = (kind + QStringLiteral("Button")).toLatin1();
    const QString other = kind == QLatin1String("upwind") ? QStringLiteral("reacherButton")
                                                          : QStringLiteral("upwindButton");
    QString name = kind;
    name[0] = name[0].toUpper();

    ManualCalibrationClock clock;
    RunDriver driver(m_pages.link().sim(), clock);
    auto *wizard = openByName<TWAOffsetWizard>("twawizard");
    QVERIFY(wizard);
    QVERIFY(driver.attach(wizard));
    QVERIFY(driver.load(file));

    QVERIFY(driver.runTo(20));
    click(wizard, button.constData());
    // While a run of one kind is under way, the other kind's button is hidden; it shows again once
    // the result is in.
    QVERIFY(!child<QPushButton>(wizard, qPrintable(other))->isVisibleTo(wizard));
    QVERIFY(driver.runTo(195));
    click(wizard, button.constData());
    QVERIFY(driver.runTo(240));
    click(wizard, button.constData());
    QVERIFY(driver.runTo(415));
    click(wizard, button.constData());
    const QString result = text(wizard, "resultLabel");
    QVERIFY2(result.startsWith(QStringLiteral("Suggested offset for %1: ").arg(name))
                 && result.endsWith(QStringLiteral(" at %1.0 kn TWS").arg(twsClass)),
             qPrintable(result));
    QVERIFY2(std::fabs(wizard->suggestedOffset() - offset) < 0.1, qPrintable(result));
    QCOMPARE(wizard->nominalTwa(), nominalTwa);
    QVERIFY(child<QPushButton>(wizard, qPrintable(other))->isVisibleTo(wizard));

    MessageBoxCatcher boxes;
    click(wizard, "acceptButton");
    const QVector<RpcDispatcher::Call> writes = pointWrites();
    QCOMPARE(writes.size(), 1);
    const json &params = writes[0].params;
    QCOMPARE(params["type"], json("TWA"));
    QCOMPARE(params["table"], json("default"));
    // TWA points go out with integer x (the TWS class) and y (the nominal angle), unlike the float
    // TWS points in twsRun.
    QVERIFY(params["x"].is_number_integer() && params["y"].is_number_integer());
    QCOMPARE(params["x"].get<int>(), twsClass);
    QCOMPARE(params["y"].get<int>(), nominalTwa);
    QVERIFY(std::fabs(params["z"].get<double>() - offset) < 0.1);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Calibration Offset"));
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Offset written to calibration table!"));
    QCOMPARE(boxes.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Reads the server's table back to confirm it holds exactly the z that was written.
    QCOMPARE(heldPoint("TWA", twsClass, nominalTwa), params["z"]);
}

void tst_WindWizards::twsRun()
{
    ManualCalibrationClock clock;
    RunDriver driver(m_pages.link().sim(), clock);
    auto *wizard = openByName<TWSOffsetWizard>("twswizard");
    QVERIFY(wizard);
    QVERIFY(driver.attach(wizard));
    QVERIFY(driver.load(runFile("upwind-downwind.json")));

    // At run time 55 the upwind TWS and the polar optimum are on show; the downwind TWA is read at
    // 134.
    QVERIFY(driver.runTo(55));
    QCOMPARE(text(wizard, "upwindTws"), QStringLiteral("12.40 kn"));
    QCOMPARE(text(wizard, "optimumTwa"), QStringLiteral("Actual Optimum True Wind Angle (Polar): 42.0"));
    click(wizard, "storeButton");
    QVERIFY(driver.runTo(134));
    QCOMPARE(text(wizard, "actualTwa"), QStringLiteral("Actual True Wind Angle: -150.0"));
    click(wizard, "storeButton");
    QCOMPARE(text(wizard, "downwindTws"), QStringLiteral("13.90 kn"));
    // The offset is upwind minus downwind, 12.40 - 13.90 = -1.50, labelled with the angle's size,
    // 150 for a TWA of -150.
    QCOMPARE(text(wizard, "resultLabel"),
             QStringLiteral("Suggested offset for 150 TWA and 12.40 kn TWS: -1.50"));

    MessageBoxCatcher boxes;
    click(wizard, "acceptButton");
    const QVector<RpcDispatcher::Call> writes = pointWrites();
    QCOMPARE(writes.size(), 1);
    const json &params = writes[0].params;
    QCOMPARE(params["type"], json("TWS"));
    // TWS points go out as floats: x is the class of 12.40, which is 10, and y is the size of the
    // angle, 150.
    QVERIFY(params["x"].is_number_float() && params["y"].is_number_float() && params["z"].is_number_float());
    QCOMPARE(params["x"].get<double>(), 10.0);
    QVERIFY(std::fabs(params["y"].get<double>() - 150.0) < 1e-6);
    QVERIFY(std::fabs(params["z"].get<double>() + 1.5) < 0.01);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Offset written to calibration table!"));
    QCOMPARE(heldPoint("TWS", 10.0, params["y"].get<double>()), params["z"]);
}

void tst_WindWizards::mhuRunWithBrokenData()
{
    // Tack 1 in a steady wind whose speed drops out, reads NaN and text for
    // a while; tack 2 with a silent wind sensor.
    const QByteArray run = R"({"stepMs": 200, "sensors": {"wind": 1}, "legs": [
        {"duration": 10, "twd": 200, "tws": 12, "twa": 40, "stw": 6.5, "errors": {"mhu": 3}},
        {"samples": [{"set": {"112": "NaN"}}, {"set": {"112": "calm"}}, {"status": {"112": 0}},
                     {"set": {"112": "NaN"}}, {"status": {"112": 0}}]},
        {"duration": 10},
        {"duration": 20, "twa": -40, "rawGap": true}]})";
    ManualCalibrationClock clock;
    RunDriver driver(m_pages.link().sim(), clock);
    MHUOffsetWizard *wizard = openMhu(1);
    QVERIFY(driver.attach(wizard));
    QVERIFY(driver.loadRun(run));
    // Tack 1 covers the steady leg and the broken samples, and tack 2 lies inside the leg with the
    // raw gap.
    QVERIFY(driver.runTo(2));
    click(wizard, "startStopButton");
    QVERIFY(driver.runTo(20));
    click(wizard, "startStopButton");
    // 12.00 and a quality of 100 show that the NaN, text and status-0 replies reached neither the
    // TWS average nor the quality samples.
    QCOMPARE(text(wizard, "tack1Tws"), QStringLiteral("12.00"));
    QCOMPARE(child<QProgressBar>(wizard, "tack1Quality")->value(), 100);
    QVERIFY(text(wizard, "tack1Awa").startsWith(QStringLiteral("29.")));
    QVERIFY(driver.runTo(23));
    click(wizard, "startStopButton");
    QVERIFY(driver.runTo(40));
    click(wizard, "startStopButton");
    QCOMPARE(text(wizard, "tack2Awa"), QString());
    // With no raw AWA during tack 2 its label stays empty, the result names the silent tack and
    // accept stays disabled.
    QCOMPARE(text(wizard, "resultLabel"), QStringLiteral("No offset: no raw AWA received on Tack2"));
    QVERIFY(!child<QPushButton>(wizard, "acceptButton")->isEnabled());
}

void tst_WindWizards::mhuStates()
{
    ManualCalibrationClock clock; // nothing polls
    MHUOffsetWizard *wizard = openMhu(1);
    QPushButton *accept = child<QPushButton>(wizard, "acceptButton");

    // Angles while no tack runs change nothing.
    wizard->newValueReceived(10.0);
    QCOMPARE(text(wizard, "tack1Awa"), QString());

    click(wizard, "startStopButton"); // tack 1
    wizard->newValueReceived(-3.0);
    // The first angle of a tack is taken whole and the second blends at 0.005: 0.995 * -3 + 0.005
    // * -5 = -3.01.
    QCOMPARE(text(wizard, "tack1Awa"), QStringLiteral("-3.0"));
    wizard->newValueReceived(-5.0);
    QCOMPARE(text(wizard, "tack1Awa"), QString::number(0.995 * -3.0 + 0.005 * -5.0, 'f', 1));
    click(wizard, "startStopButton"); // tack 1 ended: no result yet
    wizard->newValueReceived(50.0);
    // 50.0 arriving between the tacks is ignored and gives no result.
    QCOMPARE(text(wizard, "resultLabel"), QString());
    QVERIFY(!accept->isVisibleTo(wizard));
    click(wizard, "startStopButton"); // tack 2
    wizard->newValueReceived(0.0);
    wizard->newValueReceived(1.0); // an average of exactly 0 restarts
    QCOMPARE(text(wizard, "tack2Awa"), QStringLiteral("1.0"));
    click(wizard, "startStopButton");
    const double tack1 = 0.995 * -3.0 + 0.005 * -5.0;
    // The offset is -(tack1 + tack2) / 2 = -(-3.01 + 1.0) / 2, about 1.005, shown with two
    // decimals.
    QCOMPARE(text(wizard, "resultLabel"),
             QStringLiteral("Calculated MHU Offset:") + QString::number(-(tack1 + 1.0) / 2.0, 'f', 2));
    QVERIFY(accept->isVisibleTo(wizard) && accept->isEnabled());
    QCOMPARE(text(wizard, "startStopButton"), QStringLiteral("Start Tack1 Run"));

    // The next pair: its first tack gives a result with the last tack 2.
    click(wizard, "startStopButton");
    // The new tack 1 takes -5.0 whole and pairs with the kept tack 2 of 1.0: -(-5 + 1) / 2 = 2.00.
    wizard->newValueReceived(-5.0);
    click(wizard, "startStopButton");
    QCOMPARE(text(wizard, "resultLabel"), QStringLiteral("Calculated MHU Offset:2.00"));
    MessageBoxCatcher boxes;
    click(wizard, "acceptButton");
    // The stored correction is exactly k 1.0 and d 2.0.
    QCOMPARE(m_pages.config("corrections")["1:31"], (json {{"k", 1.0}, {"d", 2.0}}));
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Information);

    // Cancel: the averages go, the last result's text stays.
    click(wizard, "cancelButton");
    QCOMPARE(wizard->runState(), 0);
    QVERIFY(!child<QPushButton>(wizard, "cancelButton")->isVisibleTo(wizard));
    QVERIFY(accept->isVisibleTo(wizard) && !accept->isEnabled());
    QCOMPARE(text(wizard, "resultLabel"), QStringLiteral("Calculated MHU Offset:2.00"));
    QCOMPARE(text(wizard, "startStopButton"), QStringLiteral("Start Tack1 Run"));
}

void tst_WindWizards::mhuSilentTack()
{
    ManualCalibrationClock clock;
    MHUOffsetWizard *wizard = openMhu(1);
    click(wizard, "startStopButton");
    wizard->newValueReceived(30.0);
    wizard->newValueReceived(qQNaN()); // ignored
    click(wizard, "startStopButton");
    click(wizard, "startStopButton");
    click(wizard, "startStopButton"); // tack 2 heard nothing
    QCOMPARE(text(wizard, "resultLabel"), QStringLiteral("No offset: no raw AWA received on Tack2"));
    QPushButton *accept = child<QPushButton>(wizard, "acceptButton");
    // Accept is shown but disabled next to the refusal, and the NaN left tack 1 at 30.0.
    QVERIFY(accept->isVisibleTo(wizard) && !accept->isEnabled());
    QCOMPARE(text(wizard, "tack1Awa"), QStringLiteral("30.0"));
}

void tst_WindWizards::mhuWithoutSensor()
{
    ManualCalibrationClock clock;
    // Sensor id 0 counts as no wind angle sensor chosen.
    MHUOffsetWizard *wizard = openMhu(0);
    QVERIFY(!child<QPushButton>(wizard, "startStopButton")->isEnabled());
    QCOMPARE(text(wizard, "resultLabel"),
             QStringLiteral("No wind angle sensor chosen: the offset cannot be calibrated."));
    // Calling the slot directly, past the disabled button, must still leave the wizard idle.
    wizard->StartStopClicked();
    QCOMPARE(wizard->runState(), 0);
}

void tst_WindWizards::mhuNotStored_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("kind");

    // Three failures give the same refusal: the write rejected with an error object, the read-back
    // rejected, or a read-back whose result carries no number.
    QTest::newRow("write refused") << "writeSensorCorrection" << int(RpcDispatcher::Fault::ErrorObject);
    QTest::newRow("read-back fails") << "getSensorCorrection" << int(RpcDispatcher::Fault::ErrorObject);
    QTest::newRow("read-back has no number") << "getSensorCorrection" << int(RpcDispatcher::Fault::Result);
}

void tst_WindWizards::mhuNotStored()
{
    QFETCH(QString, method);
    QFETCH(int, kind);

    ManualCalibrationClock clock;
    MHUOffsetWizard *wizard = openMhu(1);
    // One sample per tack, 33 then -27: -(33 - 27) / 2 = -3.0.
    for (double awa : {33.0, -27.0}) {
        click(wizard, "startStopButton");
        wizard->newValueReceived(awa);
        click(wizard, "startStopButton");
    }
    QCOMPARE(wizard->offset(), -3.0);
    RpcDispatcher::Fault fault;
    fault.kind = RpcDispatcher::Fault::Kind(kind);
    // The values "1" and "-3" are strings, so a read-back returning this result carries no number.
    fault.result = json {{"k", "1"}, {"d", "-3"}};
    m_pages.link().setFault(method, fault);
    MessageBoxCatcher boxes;
    click(wizard, "acceptButton");
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Calibration Offset"));
    QCOMPARE(boxes.boxes[0].text,
             QStringLiteral("Offset NOT stored: the server does not hold the new value."));
    // A failed store shows a Critical box with only Cancel, not the Information box with Ok.
    QCOMPARE(boxes.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
}

void tst_WindWizards::pointNotStored_data()
{
    QTest::addColumn<bool>("twa");
    QTest::addColumn<int>("kind");

    QTest::newRow("TWA write refused") << true << int(RpcDispatcher::Fault::ErrorObject);
    QTest::newRow("TWS write refused") << false << int(RpcDispatcher::Fault::ErrorObject);
    QTest::newRow("TWS read-back fails") << false << int(RpcDispatcher::Fault::NoResult);
}

void tst_WindWizards::pointNotStored()
{
    QFETCH(bool, twa);
    QFETCH(int, kind);

    ManualCalibrationClock clock;
    QWidget *wizard = nullptr;
    if (twa) {
        auto *page = openByName<TWAOffsetWizard>("twawizard");
        // TWS, TWD and TWA 40 arrive before the first press. Three presses start tack 1, end it
        // and start tack 2; then TWA -40 arrives and the fourth press ends it with a result.
        page->readData(reply(112, 12.0));
        page->readData(reply(118, 200.0));
        page->readData(reply(113, 40.0));
        for (int i = 0; i < 3; ++i)
            click(page, "upwindButton");
        page->readData(reply(113, -40.0));
        click(page, "upwindButton");
        wizard = page;
    } else {
        auto *page = openByName<TWSOffsetWizard>("twswizard");
        // Store 12 as upwind, then 13 and TWA 150 as downwind; the second store gives the in-range
        // offset -1.
        page->readData(reply(112, 12.0));
        click(page, "storeButton");
        page->readData(reply(112, 13.0));
        page->readData(reply(114, 150.0));
        click(page, "storeButton");
        wizard = page;
    }
    RpcDispatcher::Fault fault;
    fault.kind = RpcDispatcher::Fault::Kind(kind);
    // The NoResult row breaks the read-back of the table instead of the write itself.
    m_pages.link().setFault(kind == RpcDispatcher::Fault::NoResult ? QStringLiteral("getCorrectionPoints")
                                                                   : QStringLiteral("writeCorrectionPoint"),
                            fault);
    MessageBoxCatcher boxes;
    click(wizard, "acceptButton");
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.boxes[0].text,
             QStringLiteral("Offset NOT stored: the server does not hold the new value."));
}

void tst_WindWizards::twaKinds()
{
    ManualCalibrationClock clock;
    auto *wizard = openByName<TWAOffsetWizard>("twawizard");
    // One poll's worth of replies, in the order TWS, TWD, TWA.
    auto feed = [wizard](double twd, double twa) {
        wizard->readData(reply(112, 12.0));
        wizard->readData(reply(118, twd));
        wizard->readData(reply(113, twa));
    };
    feed(200.0, 40.0);
    click(wizard, "reacherButton");
    QVERIFY(!child<QPushButton>(wizard, "upwindButton")->isVisibleTo(wizard));
    // Replies fed before the start press don't show; the first tack's label fills only from
    // replies received while it runs.
    QCOMPARE(text(wizard, "firstTwd"), QString());
    feed(200.0, 40.0);
    QCOMPARE(text(wizard, "firstTwd"), QStringLiteral("200.0 at 12.0kn TWS"));
    click(wizard, "reacherButton");
    QCOMPARE(text(wizard, "reacherButton"), QStringLiteral("Start second Tack (Reacher)"));
    click(wizard, "reacherButton");
    QCOMPARE(text(wizard, "reacherButton"), QStringLiteral("End second Tack (Reacher)"));
    // 0.995 to the power 2000 leaves about 4e-5 of weight on earlier TWD values, so the average
    // settles on 196.
    for (int i = 0; i < 2000; ++i)
        feed(196.0, -40.0);
    click(wizard, "reacherButton");
    QCOMPARE(text(wizard, "reacherButton"), QStringLiteral("New Run"));
    // Reacher: (TWD on the negative tack - TWD on the positive tack) / 2 = (196 - 200) / 2 =
    // -2.00, at class 10 for 12 kn, with a nominal angle of 90.
    QCOMPARE(text(wizard, "resultLabel"),
             QStringLiteral("Suggested offset for Reacher: -2.00 at 10.0 kn TWS"));
    QCOMPARE(wizard->nominalTwa(), 90);
    QVERIFY(child<QPushButton>(wizard, "acceptButton")->isVisibleTo(wizard));
    QVERIFY(child<QPushButton>(wizard, "upwindButton")->isVisibleTo(wizard));

    // "New Run" only resets.
    click(wizard, "reacherButton");
    QCOMPARE(wizard->runState(TWAOffsetWizard::Reacher), 0);
    QCOMPARE(text(wizard, "resultLabel"), QString());
    QVERIFY(!child<QPushButton>(wizard, "acceptButton")->isVisibleTo(wizard));
    QCOMPARE(text(wizard, "reacherButton"), QStringLiteral("Start first Tack (Reacher)"));
    click(wizard, "reacherButton");
    QCOMPARE(wizard->runState(TWAOffsetWizard::Reacher), 1);
    QCOMPARE(text(wizard, "reacherButton"), QStringLiteral("End first Tack (Reacher)"));
    // No cancel: skipRun does nothing.
    wizard->skipRun();
    QCOMPARE(wizard->runState(TWAOffsetWizard::Reacher), 1);
    // None of these presses wrote a point.
    QVERIFY(pointWrites().isEmpty());
}

void tst_WindWizards::twaSignRule_data()
{
    QTest::addColumn<double>("twa1");
    QTest::addColumn<double>("twa2");

    QTest::newRow("starboard first") << 40.0 << -40.0;
    QTest::newRow("port first") << -40.0 << 40.0;
}

void tst_WindWizards::twaSignRule()
{
    QFETCH(double, twa1);
    QFETCH(double, twa2);

    ManualCalibrationClock clock;
    auto *wizard = openByName<TWAOffsetWizard>("twawizard");
    // The positive-angle tack reads 200, the negative one 196.
    const double twd1 = twa1 > 0 ? 200.0 : 196.0;
    const double twd2 = twa2 > 0 ? 200.0 : 196.0;
    wizard->readData(reply(112, 12.0));
    wizard->readData(reply(118, twd1));
    // The 200 was read before the start and no other TWD arrives during tack 1, so tack 1 uses
    // 200.
    click(wizard, "upwindButton");
    wizard->readData(reply(113, twa1));
    click(wizard, "upwindButton");
    click(wizard, "upwindButton");
    // 4000 samples leave about 2e-9 of weight on the earlier TWD.
    for (int i = 0; i < 4000; ++i)
        wizard->readData(reply(118, twd2));
    wizard->readData(reply(113, twa2));
    click(wizard, "upwindButton");
    // The same -2.00 comes out in either order: the sign follows which tack had the negative
    // angle, not which came first.
    QCOMPARE(text(wizard, "resultLabel"),
             QStringLiteral("Suggested offset for Upwind: -2.00 at 10.0 kn TWS"));

    // The upwind button already reads as idle, but its next press only resets.
    QCOMPARE(text(wizard, "upwindButton"), QStringLiteral("Start first Tack (Upwind)"));
    click(wizard, "upwindButton");
    QCOMPARE(wizard->runState(TWAOffsetWizard::Upwind), 0);
    QCOMPARE(text(wizard, "resultLabel"), QString());
    QVERIFY(!child<QPushButton>(wizard, "acceptButton")->isVisibleTo(wizard));
    click(wizard, "upwindButton");
    QCOMPARE(wizard->runState(TWAOffsetWizard::Upwind), 1);
}

void tst_WindWizards::twaClasses_data()
{
    QTest::addColumn<double>("tws");
    QTest::addColumn<int>("x");

    QTest::newRow("12.4") << 12.4 << 10;
    QTest::newRow("12.5") << 12.5 << 15;
    QTest::newRow("2.4") << 2.4 << 0;
    QTest::newRow("38") << 38.0 << 40;
}

void tst_WindWizards::twaClasses()
{
    QFETCH(double, tws);
    QFETCH(int, x);

    ManualCalibrationClock clock;
    auto *wizard = openByName<TWAOffsetWizard>("twawizard");
    wizard->readData(reply(112, tws));
    // The same TWD on both tacks gives an offset of 0.00, so only the class varies: 12.4 gives 10,
    // 12.5 gives 15, 2.4 gives 0 and 38 gives 40.
    wizard->readData(reply(118, 10.0));
    wizard->readData(reply(113, -30.0));
    click(wizard, "downwindButton");
    click(wizard, "downwindButton");
    click(wizard, "downwindButton");
    wizard->readData(reply(113, 30.0));
    click(wizard, "downwindButton");
    QCOMPARE(wizard->twsClass(), x);
    QCOMPARE(text(wizard, "resultLabel"),
             QStringLiteral("Suggested offset for Downwind: 0.00 at %1 kn TWS").arg(double(x), 0, 'f', 1));
    MessageBoxCatcher boxes;
    click(wizard, "acceptButton");
    click(wizard, "acceptButton");
    const QVector<RpcDispatcher::Call> writes = pointWrites();
    QCOMPARE(writes.size(), 2); // each press sends the point
    QCOMPARE(writes[1].params["x"], json(x));
    // Downwind points use the nominal angle 135.
    QCOMPARE(writes[1].params["y"], json(135));
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes[1].icon, QMessageBox::Information);
    QCOMPARE(heldPoint("TWA", x, 135), json(0.0));
}

void tst_WindWizards::twaMissingData()
{
    ManualCalibrationClock clock;
    auto *wizard = openByName<TWAOffsetWizard>("twawizard");
    auto run = [wizard](double twa1, double twa2) {
        click(wizard, "upwindButton");
        wizard->readData(reply(113, twa1));
        click(wizard, "upwindButton");
        click(wizard, "upwindButton");
        wizard->readData(reply(113, twa2));
        click(wizard, "upwindButton");
    };
    // The TWD never came: no direction, no offset of 0 at class 0.
    wizard->readData(reply(112, 12.0));
    // Neither the status-0 reply nor the NaN value counts as a TWD.
    wizard->readData(reply(118, 200.0, 0));
    wizard->readData(reply(118, std::numeric_limits<double>::quiet_NaN()));
    run(40.0, -40.0);
    QCOMPARE(text(wizard, "resultLabel"), QStringLiteral("No suggested offset: no uncorrected TWD received"));
    QVERIFY(!child<QPushButton>(wizard, "acceptButton")->isVisibleTo(wizard));
    click(wizard, "upwindButton"); // reset

    // Both tacks on one side: no tack was sailed.
    wizard->readData(reply(112, 12.0));
    wizard->readData(reply(118, 200.0));
    // 40 and 35 are both positive, so both tacks ended on the same side of the wind.
    run(40.0, 35.0);
    QCOMPARE(text(wizard, "resultLabel"),
             QStringLiteral(
                 "No suggested offset: both tacks ended on the same side of the wind, no tack was sailed"));
    QVERIFY(!child<QPushButton>(wizard, "acceptButton")->isVisibleTo(wizard));
    QVERIFY(pointWrites().isEmpty());
}

void tst_WindWizards::twsRefusals_data()
{
    QTest::addColumn<double>("upwind");
    QTest::addColumn<double>("downwind");
    QTest::addColumn<double>("twa");
    QTest::addColumn<QString>("refusal"); // empty: written

    // Every refusal text ends with this tail.
    const QString tail = QStringLiteral("\n No calibration points stored.");
    QTest::newRow("example") << 12.4 << 13.9 << 150.0 << QString();
    QTest::newRow("class 35 passes") << 35.0 << 36.0 << 150.0 << QString();
    // Checks run class first, then angle, then offset: 37.5 rounds to class 40, which is out of
    // range while 35 passes, and with TWA 50 it is still the TWS message that shows.
    QTest::newRow("class 40") << 37.5 << 38.0 << 150.0 << "Value TWS out of range: 40.0kn" + tail;
    QTest::newRow("class before angle") << 37.5 << 38.0 << 50.0 << "Value TWS out of range: 40.0kn" + tail;
    // The angle must be above 80 by size: 80 is refused, while 80.5 and -150 pass.
    QTest::newRow("TWA 80") << 12.0 << 13.0 << 80.0 << "Value TWA must not be below 80, is: 80.0" + tail;
    QTest::newRow("TWA 80.5 passes") << 12.0 << 13.0 << 80.5 << QString();
    QTest::newRow("port TWA counts by size") << 12.0 << 13.0 << -150.0 << QString();
    QTest::newRow("angle before offset")
        << 12.0 << 11.0 << 60.0 << "Value TWA must not be below 80, is: 60.0" + tail;
    // upwind minus downwind must lie from -10 to 0 inclusive; 12.01 - 12 = +0.01 is shown as 0.0
    // and 12 - 22.01 = -10.01 as -10.0, both refused.
    QTest::newRow("difference 0 passes") << 12.0 << 12.0 << 150.0 << QString();
    QTest::newRow("difference -10 passes") << 12.0 << 22.0 << 150.0 << QString();
    QTest::newRow("difference +0.01")
        << 12.01 << 12.0 << 150.0 << "Calculated offset out of range: 0.0" + tail;
    QTest::newRow("difference -10.01")
        << 12.0 << 22.01 << 150.0 << "Calculated offset out of range: -10.0" + tail;
}

void tst_WindWizards::twsRefusals()
{
    QFETCH(double, upwind);
    QFETCH(double, downwind);
    QFETCH(double, twa);
    QFETCH(QString, refusal);

    ManualCalibrationClock clock;
    auto *wizard = openByName<TWSOffsetWizard>("twswizard");
    // The first upwind reply is taken whole.
    wizard->readData(reply(112, upwind));
    click(wizard, "storeButton");
    // Far more samples than the filter needs to settle.
    for (int i = 0; i < 1000; ++i)
        wizard->readData(reply(112, downwind));
    wizard->readData(reply(114, twa));
    click(wizard, "storeButton");
    QCOMPARE(wizard->storeState(), 2);
    QVERIFY(child<QPushButton>(wizard, "acceptButton")->isVisibleTo(wizard));

    MessageBoxCatcher boxes;
    click(wizard, "acceptButton");
    QCOMPARE(boxes.boxes.size(), 1);
    // Refusals also use the Information icon, but with a Cancel button, and storeState stays 2
    // either way.
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(wizard->storeState(), 2);
    if (!refusal.isEmpty()) {
        QCOMPARE(boxes.boxes[0].text, refusal);
        QCOMPARE(boxes.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
        QVERIFY(pointWrites().isEmpty());
        return;
    }
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Offset written to calibration table!"));
    QCOMPARE(pointWrites().size(), 1);
}

void tst_WindWizards::twsDropoutsAndNaN()
{
    ManualCalibrationClock clock;
    LogCapture log;
    auto *wizard = openByName<TWSOffsetWizard>("twswizard");
    // Before any reply the store has nothing to store.
    click(wizard, "storeButton");
    QCOMPARE(text(wizard, "upwindTws"), QStringLiteral("no TWS received"));
    click(wizard, "storeButton");
    QCOMPARE(text(wizard, "resultLabel"), QStringLiteral("No suggested offset: no TWS received"));
    QVERIFY(!child<QPushButton>(wizard, "acceptButton")->isVisibleTo(wizard));
    click(wizard, "storeButton");
    // Three presses with no TWS step through states 1, 2 and back to 0, each logged.
    QCOMPARE(log.lines().filter(QStringLiteral("TWSOffsetWizard state")),
             (QStringList {"TWSOffsetWizard state 1", "TWSOffsetWizard state 2", "TWSOffsetWizard state 0"}));

    wizard->readData(reply(112, 12.0));
    wizard->readData(reply(112, 0.0, 0)); // no data
    wizard->readData(reply(112, QStringLiteral("calm"))); // text
    wizard->readData(reply(112, std::numeric_limits<double>::quiet_NaN()));
    // The status-0, text and NaN replies after 12.0 leave the upwind value unchanged.
    QCOMPARE(text(wizard, "upwindTws"), QStringLiteral("12.00 kn"));
    wizard->readData(reply(112, 14.0));
    // 14 blends at 0.05, not 0.005: 0.95 * 12 + 0.05 * 14 = 12.10.
    QCOMPARE(text(wizard, "upwindTws"), QStringLiteral("12.10 kn"));
    wizard->readData(reply(114, 150.0, 0));
    wizard->readData(reply(151, 40.0, 0));
    // Status-0 replies for TWA and the optimum angle leave both labels empty.
    QCOMPARE(text(wizard, "actualTwa"), QString());
    QCOMPARE(text(wizard, "optimumTwa"), QString());
}

void tst_WindWizards::pagesByName()
{
    ManualCalibrationClock clock;
    auto *twa = openByName<TWAOffsetWizard>("twawizard");
    QVERIFY(twa);
    // Pages opened by name sit three widget levels below the page stack.
    QCOMPARE(twa->parentWidget()->parentWidget()->parentWidget(), MenuManager::instance()->pageStack());
    QCOMPARE(text(twa, "upwindButton"), QStringLiteral("Start first Tack (Upwind)"));
    // The TWA page polls ids 112, 118 and 113, the TWS page 112, 151 and 114, and the MHU page
    // only 112.
    QCOMPARE(
        twa->valueClient()->valueRequests(),
        (QVector<ValueRequest> {ValueRequest(112, 12, 1), ValueRequest(118, 3, 1), ValueRequest(113, 3, 1)}));
    auto *tws = openByName<TWSOffsetWizard>("twswizard");
    QVERIFY(tws);
    QCOMPARE(text(tws, "storeButton"), QStringLiteral("Store Upwind TWS"));
    QCOMPARE(
        tws->valueClient()->valueRequests(),
        (QVector<ValueRequest> {ValueRequest(112, 12, 1), ValueRequest(151, 3, 1), ValueRequest(114, 3, 1)}));
    MHUOffsetWizard *mhu = openMhu(1);
    QCOMPARE(mhu->valueClient()->valueRequests(), (QVector<ValueRequest> {ValueRequest(112, 12, 1)}));
    // Each open closed the previous page, so only the MHU page remains, under its empty name.
    QCOMPARE(MenuManager::instance()->pageNames(), QStringList {QString()});
    // Opening the pages wrote nothing to the server.
    QVERIFY(m_pages.settledWrites().isEmpty());
}

void tst_WindWizards::pageGoneWithItsTimerDue()
{
    ManualCalibrationClock clock;
    int fired = 0;
    // Built without a parent, so the test deletes it itself.
    auto *wizard = new TWAOffsetWizard(nullptr);
    auto *timer = wizard->findChild<CalibrationTimer *>();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 200);
    QVERIFY(timer->isActive());
    connect(timer, &CalibrationTimer::timeout, this, [&fired] { ++fired; });
    // 450 passes the 200 and 400 marks, so the timer fires twice.
    clock.advance(450);
    QCOMPARE(fired, 2);
    delete wizard;
    // The timer is a child of the page and goes with it, so no more timeouts come.
    clock.advance(1000);
    QCOMPARE(fired, 2);
}

MAROVEX_TEST_MAIN(tst_WindWizards)
#include "tst_windwizards.moc"
