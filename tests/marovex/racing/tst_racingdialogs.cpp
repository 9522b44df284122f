/*
 * Opens each racing dialog as a parentless, delete-on-close window and answers it with clicks,
 * keys and spin box changes. It then checks the triggerStartTimer and writeConfigSetting calls
 * that reached the simulated box, whose configuration 8 holds the start line group. The wind hold
 * dialog reads the header's direction and speed through pointers to two test fields, which init
 * restores to 123.4 and 11.26. The failure cases make the box reject the next call once.
 */
#include "marovextestmain.h"
#include "holdwindwidget.h"
#include "logcapture.h"
#include "racingfixture.h"
#include "startlinesettigs.h"
#include "startsettimewidget.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using nlohmann::json;

// The start time dialog, the start line settings and the wind hold dialog
// against the simulated server box, opened as their openers open them and
// answered as a user would.
class tst_RacingDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startTime_data();
    void startTime();
    void closedWhenTheCallFails();
    void cancelSendsNothing();
    void boxes();
    void layout_data();
    void layout();

    void settingsShown_data();
    void settingsShown();
    void typedLengthWritesEachValue();
    void settingsAfterAFailedRead();

    void holdOffered_data();
    void holdOffered();
    void holdWrites();
    void unholdWritesNull();
    void closeControlWritesNothing();
    void directionWraps();
    void holdAfterAFailedRead();

private:
    // Opened as the race timer opens it.
    QPointer<StartSetTimeWidget> openStartDialog();
    QPointer<StartLineSettigs> openSettings();
    QPointer<HoldWindWidget> openHold();
    QStringList writes();

    RacingFixture m_box;
    // Passed by address to HoldWindWidget; rows that change them rely on init restoring them.
    double m_windDirection = 123.4;
    double m_windSpeed = 11.26;
};

void tst_RacingDialogs::initTestCase()
{
    QVERIFY(m_box.start(TestAddress::RacingDialogs));
}

void tst_RacingDialogs::init()
{
    // reset also clears the recorded calls, so writes() and settledParams see only this test's
    // calls.
    m_box.reset();
    m_windDirection = 123.4;
    m_windSpeed = 11.26;
}

void tst_RacingDialogs::cleanup()
{
    // Closes and deletes any dialog still open, so none stays to affect the next test.
    m_box.closeWindows();
}

QPointer<StartSetTimeWidget> tst_RacingDialogs::openStartDialog()
{
    // The same parentless window, place and delete-on-close that tst_RaceTimer expects Start to
    // open.
    auto *dialog = new StartSetTimeWidget(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setGeometry(100, 100, 800, 600);
    dialog->show();
    return dialog;
}

QPointer<StartLineSettigs> tst_RacingDialogs::openSettings()
{
    // No geometry is set here; settingsShown expects the dialog to place itself at 300, 300, 450 x
    // 200.
    auto *dialog = new StartLineSettigs(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

QPointer<HoldWindWidget> tst_RacingDialogs::openHold()
{
    // The dialog gets the addresses of the wind fields, so a test sets m_windDirection before
    // opening it.
    auto *dialog = new HoldWindWidget(&m_windDirection, &m_windSpeed, nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

// "name=value" of every configuration write, in order.
QStringList tst_RacingDialogs::writes()
{
    // Each entry is configID, name and the JSON dump of the value, so 271 written as a double
    // reads "8:TWD_hold=271.0" and a cleared one "8:TWD_hold=null".
    QStringList result;
    for (const json &params : m_box.settledParams(QStringLiteral("writeConfigSetting"))) {
        result << QString::fromStdString(params["configID"].dump() + ':' + params["name"].get<std::string>()
                                         + '=' + params["value"].dump());
    }
    return result;
}

void tst_RacingDialogs::startTime_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QVector<int>>("boxes"); // days, hours, minutes, seconds; empty: as opened
    QTest::addColumn<int>("seconds");

    const QVector<int> asOpened;
    // Presets send their minutes in seconds. Start sums the boxes, so the maxima give 8 x 86400 +
    // 24 x 3600 + 3600 + 60 = 781260 and 1, 2, 3, 4 gives 93784. Untouched, the boxes hold 5
    // minutes, hence 300.
    QTest::newRow("15min") << "start15" << asOpened << 900;
    QTest::newRow("10min") << "start10" << asOpened << 600;
    QTest::newRow("8min") << "start8" << asOpened << 480;
    QTest::newRow("5min") << "start5" << asOpened << 300;
    QTest::newRow("4min") << "start4" << asOpened << 240;
    QTest::newRow("3min") << "start3" << asOpened << 180;
    QTest::newRow("2min") << "start2" << asOpened << 120;
    QTest::newRow("1min") << "start1" << asOpened << 60;
    QTest::newRow("Start as opened") << "startButton" << asOpened << 300;
    QTest::newRow("Start at the maxima")
        << "startButton" << QVector<int> {8, 24, 60, 60} << 8 * 86400 + 24 * 3600 + 60 * 60 + 60;
    QTest::newRow("Start at zero") << "startButton" << QVector<int> {0, 0, 0, 0} << 0;
    QTest::newRow("Start, mixed") << "startButton" << QVector<int> {1, 2, 3, 4} << 86400 + 7200 + 180 + 4;
}

void tst_RacingDialogs::startTime()
{
    QFETCH(QString, button);
    QFETCH(QVector<int>, boxes);
    QFETCH(int, seconds);

    const QPointer<StartSetTimeWidget> dialog = openStartDialog();
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    if (!boxes.isEmpty()) {
        dialog->dayBox()->setValue(boxes[0]);
        dialog->hourBox()->setValue(boxes[1]);
        dialog->minuteBox()->setValue(boxes[2]);
        dialog->secondBox()->setValue(boxes[3]);
    }
    // Every button in the rows hides the dialog at once; settle then runs its deferred delete.
    QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    m_box.settle();
    QVERIFY(!dialog);
    QCOMPARE(m_box.settledParams(QStringLiteral("triggerStartTimer")),
             (QVector<json> {json {{"seconds", seconds}}}));
    QVERIFY(m_box.sim().get<bool>([](ServerBoxSim &box) { return box.racing()->isTimerRunning(); }));
}

void tst_RacingDialogs::closedWhenTheCallFails()
{
    // Only the next triggerStartTimer fails. The call is still made and counted and the dialog
    // still closes, but no timer runs.
    m_box.link().failNext(QStringLiteral("triggerStartTimer"), 1);
    const QPointer<StartSetTimeWidget> dialog = openStartDialog();
    QTest::mouseClick(dialog->presetButton(8), Qt::LeftButton);
    m_box.settle();
    QVERIFY(!dialog);
    QCOMPARE(m_box.settledCalls(QStringLiteral("triggerStartTimer")).size(), 1);
    QVERIFY(!m_box.sim().get<bool>([](ServerBoxSim &box) { return box.racing()->isTimerRunning(); }));
}

void tst_RacingDialogs::cancelSendsNothing()
{
    const QPointer<StartSetTimeWidget> dialog = openStartDialog();
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    m_box.settle();
    QVERIFY(!dialog);
    QVERIFY(m_box.settledCalls(QStringLiteral("triggerStartTimer")).isEmpty());
}

void tst_RacingDialogs::boxes()
{
    const QPointer<StartSetTimeWidget> dialog = openStartDialog();
    const struct
    {
        QSpinBox *box;
        int maximum;
        int value;
        bool wraps;
    } rows[] = {{dialog->dayBox(), 8, 0, false},
                {dialog->hourBox(), 24, 0, false},
                {dialog->minuteBox(), 60, 5, false},
                {dialog->secondBox(), 60, 0, true}};
    // Only the seconds box wraps, 60 up to 0 and 0 down to 60; days, hours and minutes stop at
    // their limits.
    for (const auto &row : rows) {
        QCOMPARE(row.box->minimum(), 0);
        QCOMPARE(row.box->maximum(), row.maximum);
        QCOMPARE(row.box->value(), row.value);
        QCOMPARE(row.box->focusPolicy(), Qt::NoFocus);
        row.box->setValue(row.maximum);
        row.box->stepUp();
        QCOMPARE(row.box->value(), row.wraps ? 0 : row.maximum);
        row.box->setValue(0);
        row.box->stepDown();
        QCOMPARE(row.box->value(), row.wraps ? row.maximum : 0);
    }
    // No focus: a key typed at the dialog changes no box.
    QTest::keyClicks(dialog, QStringLiteral("7"));
    QCOMPARE(dialog->dayBox()->value(), 0);
}

void tst_RacingDialogs::layout_data()
{
    QTest::addColumn<QString>("widget"); // object name or label text
    QTest::addColumn<QRect>("geometry");
    // At 800 x 600: c = 187, r = 60, k = 375, q = 602, q' = 607.
    QTest::newRow("15min") << "start15" << QRect(10, 10, 187, 60);
    QTest::newRow("8min") << "start8" << QRect(207, 10, 187, 60);
    QTest::newRow("4min") << "start4" << QRect(405, 10, 187, 60);
    QTest::newRow("2min") << "start2" << QRect(602, 10, 187, 60);
    QTest::newRow("10min") << "start10" << QRect(10, 80, 187, 60);
    QTest::newRow("1min") << "start1" << QRect(602, 80, 187, 60);
    // Labels sit 5 px right of their column (15 against 10, 607 against 602) and end at y 220,
    // where the boxes begin.
    QTest::newRow("Days") << "Days" << QRect(15, 185, 187, 35);
    QTest::newRow("Seconds") << "Seconds" << QRect(607, 185, 187, 35);
    QTest::newRow("dayBox") << "dayBox" << QRect(10, 220, 187, 100);
    QTest::newRow("minuteBox") << "minuteBox" << QRect(405, 220, 187, 100);
    // Start and Cancel take two 380 px halves 20 px apart, from y 395 down to 5 px above the
    // bottom.
    QTest::newRow("Start") << "startButton" << QRect(10, 395, 380, 200);
    QTest::newRow("Cancel") << "cancelButton" << QRect(410, 395, 380, 200);
}

void tst_RacingDialogs::layout()
{
    QFETCH(QString, widget);
    QFETCH(QRect, geometry);
    const QPointer<StartSetTimeWidget> dialog = openStartDialog();
    QCOMPARE(dialog->size(), QSize(800, 600));
    QWidget *found = dialog->findChild<QWidget *>(widget);
    // A label whose text matches replaces a child found by object name, so rows can name labels by
    // what they show.
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->text() == widget)
            found = label;
    }
    QVERIFY(found);
    QCOMPARE(found->geometry(), geometry);
}

void tst_RacingDialogs::settingsShown_data()
{
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("distance");
    QTest::newRow("stored") << QByteArray(R"({"Boatlength":12.5,"DistanceBowGps":2.25})") << 12.5 << 2.25;
    // A length that is zero, negative, missing or text shows 15.0, and such a distance shows 0.0;
    // only the stored row shows the group's own values.
    QTest::newRow("length 0") << QByteArray(R"({"Boatlength":0,"DistanceBowGps":0})") << 15.0 << 0.0;
    QTest::newRow("negative") << QByteArray(R"({"Boatlength":-3,"DistanceBowGps":-1.5})") << 15.0 << 0.0;
    QTest::newRow("missing") << QByteArray("{}") << 15.0 << 0.0;
    QTest::newRow("text") << QByteArray(R"({"Boatlength":"long","DistanceBowGps":"far"})") << 15.0 << 0.0;
}

void tst_RacingDialogs::settingsShown()
{
    QFETCH(QByteArray, group);
    QFETCH(double, length);
    QFETCH(double, distance);
    m_box.setStartLineGroup(json::parse(group.toStdString()));
    const QPointer<StartLineSettigs> dialog = openSettings();
    QCOMPARE(dialog->geometry(), QRect(300, 300, 450, 200));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog->boatLengthBox()->value(), length);
    QCOMPARE(dialog->distanceBox()->value(), distance);
    QVERIFY(dialog->boatLengthBox()->isEnabled());
    // Opening writes nothing, not even the 15.0 shown for a missing length.
    QVERIFY(writes().isEmpty());
    // The box still holds exactly the group that was set, so the defaults shown changed nothing
    // there.
    QCOMPARE(m_box.startLineGroup(), json::parse(group.toStdString()));

    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    m_box.settle();
    QVERIFY(!dialog);
    QVERIFY(writes().isEmpty());
}

void tst_RacingDialogs::typedLengthWritesEachValue()
{
    m_box.setStartLineGroup({{"Boatlength", 9.0}, {"DistanceBowGps", 1.0}});
    const QPointer<StartLineSettigs> dialog = openSettings();
    // Every keystroke that changes the value writes it. With the old 9.0 selected, "1" writes 1.0
    // and "12" writes 12.0, "12." adds nothing and "12.3" writes 12.3. Stepping the distance up
    // from 1.0 writes 1.1.
    QLineEdit *field = dialog->boatLengthBox()->findChild<QLineEdit *>();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("12.3"));
    dialog->distanceBox()->stepUp();
    QCOMPARE(
        writes(),
        (QStringList {"8:Boatlength=1.0", "8:Boatlength=12.0", "8:Boatlength=12.3", "8:DistanceBowGps=1.1"}));
    QCOMPARE(m_box.startLineGroup()["Boatlength"], json(12.3));
}

void tst_RacingDialogs::settingsAfterAFailedRead()
{
    m_box.setStartLineGroup({{"Boatlength", 9.0}, {"DistanceBowGps", 1.0}});
    // After the one failed read the dialog shows the defaults, disables both boxes and logs, and
    // it writes nothing.
    m_box.link().failNext(QStringLiteral("getConfigSetting"), 1);
    LogCapture log;
    const QPointer<StartLineSettigs> dialog = openSettings();
    QCOMPARE(dialog->boatLengthBox()->value(), 15.0);
    QCOMPARE(dialog->distanceBox()->value(), 0.0);
    QVERIFY(!dialog->boatLengthBox()->isEnabled());
    QVERIFY(!dialog->distanceBox()->isEnabled());
    QVERIFY(log.contains(
        QStringLiteral("StartLineSettigs: cannot read the start line settings (configuration 8)")));
    QVERIFY(writes().isEmpty());
}

void tst_RacingDialogs::holdOffered_data()
{
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<double>("current"); // the header's wind direction
    QTest::addColumn<double>("direction");
    QTest::addColumn<double>("speed");
    // A held direction of 0 counts as not held, yet the held speed is still used. Otherwise the
    // header's wind is offered with the direction rounded to whole degrees and the speed to one
    // decimal (11.26 gives 11.3). Held or current, the direction is folded into a circle: 359.6
    // gives 0, -10 gives 350 and 370 gives 10.
    QTest::newRow("held") << QByteArray(R"({"TWD_hold":200,"TWS_hold":12.5})") << 123.4 << 200.0 << 12.5;
    QTest::newRow("held north reads as not held")
        << QByteArray(R"({"TWD_hold":0,"TWS_hold":12.5})") << 123.4 << 123.0 << 12.5;
    QTest::newRow("nothing held") << QByteArray("{}") << 123.4 << 123.0 << 11.3;
    QTest::newRow("current 359.6 is north") << QByteArray("{}") << 359.6 << 0.0 << 11.3;
    QTest::newRow("current -10 folds") << QByteArray("{}") << -10.0 << 350.0 << 11.3;
    QTest::newRow("held 370 folds") << QByteArray(R"({"TWD_hold":370})") << 123.4 << 10.0 << 11.3;
}

void tst_RacingDialogs::holdOffered()
{
    QFETCH(QByteArray, group);
    QFETCH(double, current);
    QFETCH(double, direction);
    QFETCH(double, speed);
    m_box.setStartLineGroup(json::parse(group.toStdString()));
    m_windDirection = current;
    const QPointer<HoldWindWidget> dialog = openHold();
    QCOMPARE(dialog->geometry(), QRect(300, 300, 450, 200));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog->directionBox()->value(), direction);
    QCOMPARE(dialog->speedBox()->value(), speed);
    // The direction suffix is the degree sign alone, with no space.
    QCOMPARE(dialog->directionBox()->suffix(), QString(QChar(0x00b0)));
    QCOMPARE(dialog->speedBox()->suffix(), QStringLiteral("kn"));
    QVERIFY(writes().isEmpty());
}

void tst_RacingDialogs::holdWrites()
{
    m_box.setStartLineGroup(json::object());
    const QPointer<HoldWindWidget> dialog = openHold();
    dialog->directionBox()->setValue(271);
    dialog->speedBox()->setValue(14.2);
    QTest::mouseClick(dialog->holdButton(), Qt::LeftButton);
    m_box.settle();
    QVERIFY(!dialog);
    // Hold writes direction then speed, each as its own call, and closes the dialog.
    QCOMPARE(writes(), (QStringList {"8:TWD_hold=271.0", "8:TWS_hold=14.2"}));
    QCOMPARE(m_box.startLineGroup(), (json {{"TWD_hold", 271.0}, {"TWS_hold", 14.2}}));
}

void tst_RacingDialogs::unholdWritesNull()
{
    m_box.setStartLineGroup({{"TWD_hold", 200.0}, {"TWS_hold", 12.5}, {"Boatlength", 9.0}});
    const QPointer<HoldWindWidget> dialog = openHold();
    QTest::mouseClick(dialog->unholdButton(), Qt::LeftButton);
    m_box.settle();
    QVERIFY(!dialog);
    // Unhold writes null to both keys; the box then drops them and keeps the rest of the group.
    QCOMPARE(writes(), (QStringList {"8:TWD_hold=null", "8:TWS_hold=null"}));
    QCOMPARE(m_box.startLineGroup(), (json {{"Boatlength", 9.0}}));
}

void tst_RacingDialogs::closeControlWritesNothing()
{
    const QPointer<HoldWindWidget> dialog = openHold();
    dialog->directionBox()->setValue(10);
    dialog->close(); // the window's close control
    m_box.settle();
    QVERIFY(!dialog);
    QVERIFY(writes().isEmpty());
}

void tst_RacingDialogs::directionWraps()
{
    const QPointer<HoldWindWidget> dialog = openHold();
    dialog->directionBox()->setValue(359);
    // The direction wraps both ways between 359 and 0.
    dialog->directionBox()->stepUp();
    QCOMPARE(dialog->directionBox()->value(), 0.0);
    dialog->directionBox()->stepDown();
    QCOMPARE(dialog->directionBox()->value(), 359.0);
}

void tst_RacingDialogs::holdAfterAFailedRead()
{
    m_box.setStartLineGroup({{"TWD_hold", 200.0}, {"TWS_hold", 12.5}});
    m_box.link().failNext(QStringLiteral("getConfigSetting"), 1);
    LogCapture log;
    const QPointer<HoldWindWidget> dialog = openHold();
    // After the failed read, the header's 123.4 and 11.26 are offered rounded, and direction and
    // Hold are disabled.
    QCOMPARE(dialog->directionBox()->value(), 123.0);
    QCOMPARE(dialog->speedBox()->value(), 11.3);
    QVERIFY(!dialog->directionBox()->isEnabled());
    QVERIFY(!dialog->holdButton()->isEnabled());
    QVERIFY(log.contains(
        QStringLiteral("HoldWindWidget: cannot read the start line settings (configuration 8)")));
    // Releasing the held wind needs nothing read.
    QTest::mouseClick(dialog->unholdButton(), Qt::LeftButton);
    QCOMPARE(writes(), (QStringList {"8:TWD_hold=null", "8:TWS_hold=null"}));
}

MAROVEX_TEST_MAIN(tst_RacingDialogs)
#include "tst_racingdialogs.moc"
