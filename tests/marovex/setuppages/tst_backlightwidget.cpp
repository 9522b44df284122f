/*
 * Drives the backlight setup page, opened by name through SetupPageFixture, against the simulated
 * box and checks what it reads and writes over the configuration link. Each test starts from the
 * box's default scenario with an empty call log and closes the page afterwards. Edits are gathered
 * and sent when a single-shot timer among the page's direct children fires; sentWrites waits on
 * that timer before reading the log of changing calls, and write() builds each expected entry.
 * Widgets are found by type and child order, and labels by exact position, so moving or reordering
 * them breaks these lookups.
 */
#include "marovextestmain.h"
#include "backlightoptions.h"
#include "backlightservice.h"
#include "backlightwidget.h"
#include "setuppagesservice.h"
#include "setuppagefixture.h"
#include "testaddresses.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSignalSpy>
#include <QTest>

class tst_BacklightWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_fixture.start(TestAddress::BacklightPage)); }
    void init() { m_fixture.reset(); }
    void cleanup() { m_fixture.closePage(); }

    void opening();
    void groupWrites();
    void changesInOneTurnSendOnce();
    void stepRule_data();
    void stepRule();
    void storedFractionShown();
    void frontLightText_data();
    void frontLightText();
    void manualStartsAtLiveLevel_data();
    void manualStartsAtLiveLevel();
    void liveReadings_data();
    void liveReadings();
    void pendingChangeKeepsItsGroup();
    void options();

private:
    BacklightWidget *open()
    {
        m_page = m_fixture.open<BacklightWidget>("backlight");
        return m_page;
    }
    // The first combo box is the group and the second the mode; the sliders follow the same
    // creation order.
    QComboBox *groupBox() const { return m_page->findChildren<QComboBox *>().at(0); }
    QComboBox *modeBox() const { return m_page->findChildren<QComboBox *>().at(1); }
    QDoubleSpinBox *levelBox() const { return m_page->findChild<QDoubleSpinBox *>(); }
    QSlider *levelSlider() const { return m_page->findChildren<QSlider *>().at(0); }
    QSlider *frontSlider() const { return m_page->findChildren<QSlider *>().at(1); }
    // Only an exact position match counts; returns null if no label sits there.
    QLabel *labelAt(int x, int y) const
    {
        for (QLabel *label : m_page->findChildren<QLabel *>()) {
            if (label->pos() == QPoint(x, y))
                return label;
        }
        return nullptr;
    }
    QLabel *frontValue() const { return labelAt(780, 130); }
    QLabel *luxLabel() const { return labelAt(50, 350); }
    QLabel *levelLabel() const { return labelAt(50, 400); }
    // The first single-shot timer among direct children; callers dereference it without a null
    // check.
    QTimer *sendTimer() const
    {
        for (QTimer *timer : m_page->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (timer->isSingleShot())
                return timer;
        }
        return nullptr;
    }
    void setLevels(int position, double level, double lux)
    {
        // The same level is passed for both of the box's level arguments.
        m_fixture.link().sim().run(
            [=](ServerBoxSim &sim) { sim.backlight()->setLevels(position, level, level, lux); });
    }
    // Waits until the gathered changes have gone out.
    QStringList sentWrites()
    {
        // Waits up to 2 s, and only while a send is pending; otherwise the log is read at once.
        if (sendTimer()->isActive()) {
            QSignalSpy sent(sendTimer(), &QTimer::timeout);
            sent.wait(2000);
        }
        return m_fixture.writes();
    }
    // group 0 leaves out the group key, as for the page-wide frontlight. The value is inserted as
    // raw JSON, e.g. write("brightness", "50.0", 3) gives writeBacklightConfig
    // {"group":3,"name":"brightness","value":50.0}. The keys are in alphabetical order, as
    // nlohmann's default object dump prints them.
    static QString write(const char *name, const QString &value, int group = 0)
    {
        return group > 0 ? QStringLiteral(R"(writeBacklightConfig {"group":%1,"name":"%2","value":%3})")
                               .arg(group)
                               .arg(QLatin1String(name), value)
                         : QStringLiteral(R"(writeBacklightConfig {"name":"%1","value":%2})")
                               .arg(QLatin1String(name), value);
    }

    SetupPageFixture m_fixture;
    QPointer<BacklightWidget> m_page;
};

void tst_BacklightWidget::opening()
{
    open();
    QCOMPARE(groupBox()->currentText(), QStringLiteral("Group 1"));
    QCOMPARE(modeBox()->currentText(), QStringLiteral("Automatic Backlight"));
    // Group 1 is automatic, so the manual level controls stay hidden.
    QVERIFY(levelBox()->isHidden());
    QVERIFY(levelSlider()->isHidden());
    QCOMPARE(frontSlider()->value(), 35);
    QCOMPARE(levelBox()->focusPolicy(), Qt::NoFocus);
    QVERIFY(!sendTimer()->isActive());
    QCOMPARE(m_fixture.writes(), QStringList());
    QStringList reads;
    for (const RpcDispatcher::Call &call : m_fixture.link().calls("getBacklightConfig"))
        reads << QString::fromStdString(call.params.dump());
    // Opening only reads, among them the config of group 1.
    QVERIFY(reads.contains(R"({"group":1})"));
}

void tst_BacklightWidget::groupWrites()
{
    open();
    // Index 2 is group 3, which is manual in the default scenario; changing group starts no send.
    groupBox()->setCurrentIndex(2);
    QCOMPARE(modeBox()->currentIndex(), 1);
    QVERIFY(!levelBox()->isHidden());
    QVERIFY(!sendTimer()->isActive());
    m_fixture.clearCalls();
    levelBox()->setValue(50);
    // A level change sends the group's brightness together with the current front light (35).
    QCOMPARE(sentWrites(), QStringList({write("brightness", "50.0", 3), write("frontlight", "35")}));

    m_fixture.clearCalls();
    modeBox()->setCurrentIndex(0);
    // A mode change is written at once, without waiting for the timer.
    QCOMPARE(m_fixture.writes(), QStringList {write("mode", "0", 3)});
    QVERIFY(levelBox()->isHidden());
    frontSlider()->setValue(20);
    // The calls were not cleared, so the earlier mode write is still in the log ahead of the front
    // light.
    QCOMPARE(sentWrites(), QStringList({write("mode", "0", 3), write("frontlight", "20")}));
}

void tst_BacklightWidget::changesInOneTurnSendOnce()
{
    open();
    groupBox()->setCurrentIndex(1);
    m_fixture.clearCalls();
    QSignalSpy sends(sendTimer(), &QTimer::timeout);
    levelBox()->setValue(20);
    frontSlider()->setValue(40);
    levelSlider()->setValue(30);
    // All three edits happen before the event loop runs, so one timeout sends them; the slider's
    // 30 replaces the box's 20.
    QVERIFY(sends.wait(2000));
    QCOMPARE(m_fixture.writes(), QStringList({write("brightness", "30.0", 2), write("frontlight", "40")}));
    QCOMPARE(sends.size(), 1);
    QVERIFY(!sendTimer()->isActive());
}

void tst_BacklightWidget::stepRule_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");
    // The step and decimals shrink with the level: 0.05 with two decimals at 0.5, 0.2 with one at
    // 3 and 4.9, and whole steps from 5.
    QTest::newRow("0.5") << 0.5 << 0.05 << 2;
    QTest::newRow("3") << 3.0 << 0.2 << 1;
    QTest::newRow("4.9") << 4.9 << 0.2 << 1;
    QTest::newRow("5") << 5.0 << 1.0 << 0;
    QTest::newRow("80") << 80.0 << 1.0 << 0;
}

void tst_BacklightWidget::stepRule()
{
    QFETCH(double, level);
    QFETCH(double, step);
    QFETCH(int, decimals);
    open();
    groupBox()->setCurrentIndex(1);
    // As the arrows and the slider bring it there.
    m_page->levelChanged(level);
    QCOMPARE(levelBox()->singleStep(), step);
    QCOMPARE(levelBox()->decimals(), decimals);
    QCOMPARE(levelBox()->value(), level);
    // The slider keeps the whole part, e.g. 4.9 gives 4.
    QCOMPARE(levelSlider()->value(), int(level));
}

void tst_BacklightWidget::storedFractionShown()
{
    m_fixture.link().sim().run([](ServerBoxSim &sim) {
        sim.setupPages()->backlightConfig()["groups"]["4"]
            = {{"mode", 1}, {"brightness", 0.35}, {"minimum", 0}};
    });
    open();
    // Group 2 shows 40 % with no decimals; switching on to group 4 must still show 0.35 with two,
    // not rounded to 0.
    groupBox()->setCurrentIndex(1); // 40 %: no decimals
    groupBox()->setCurrentIndex(3);
    QCOMPARE(levelBox()->value(), 0.35);
    QCOMPARE(levelBox()->decimals(), 2);
    // Showing a stored value starts no send.
    QVERIFY(!sendTimer()->isActive());
}

void tst_BacklightWidget::frontLightText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("off") << 0 << "OFF";
    QTest::newRow("35") << 35 << "35%";
    QTest::newRow("100") << 100 << "100%";
}

void tst_BacklightWidget::frontLightText()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    open();
    // A different value is set first, so the next setValue is a real change and updates the label.
    frontSlider()->setValue(value == 35 ? 1 : 35);
    frontSlider()->setValue(value);
    QCOMPARE(frontValue()->text(), text);
}

void tst_BacklightWidget::manualStartsAtLiveLevel_data()
{
    QTest::addColumn<int>("liveLevel");
    QTest::addColumn<QStringList>("writes");
    QTest::newRow("4000: 50 %") << 4000
                                << QStringList({write("mode", "1", 1), write("brightness", "50.0", 1),
                                                write("frontlight", "35")});
    // 65535 marks a missing live level: only the mode is written and the box shows 0.
    QTest::newRow("not available: nothing") << 65535 << QStringList {write("mode", "1", 1)};
}

void tst_BacklightWidget::manualStartsAtLiveLevel()
{
    QFETCH(int, liveLevel);
    QFETCH(QStringList, writes);
    setLevels(1, liveLevel, 100);
    open();
    m_fixture.clearCalls();
    modeBox()->setCurrentIndex(1);
    QCOMPARE(sentWrites(), writes);
    // With 4000 the written 50.0 also becomes the box's value.
    QCOMPARE(levelBox()->value(), liveLevel == 4000 ? 50.0 : 0.0);
}

void tst_BacklightWidget::liveReadings_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("lux");
    QTest::addColumn<QString>("luxText"); // empty: hidden
    QTest::addColumn<QString>("levelText"); // empty: hidden
    // The lux text drops the fraction: 12.7 shows as 12.
    QTest::newRow("8000, 12.7 lux") << 8000 << 12.7 << "Ambient Light Brightness: 12 Lux"
                                    << "Backlight Level: 1000 nits";
    // With no ambient light both labels are hidden, although the level 8000 is available.
    QTest::newRow("no ambient light") << 8000 << 0.0 << ""
                                      << "";
    QTest::newRow("level not available") << 65535 << 50.0 << "Ambient Light Brightness: 50 Lux"
                                         << "";
}

void tst_BacklightWidget::liveReadings()
{
    QFETCH(int, level);
    QFETCH(double, lux);
    QFETCH(QString, luxText);
    QFETCH(QString, levelText);
    // Both groups get the same readings, so the result does not depend on which group the page
    // shows first.
    setLevels(1, level, lux);
    setLevels(2, level, lux);
    open();
    QCOMPARE(luxLabel()->isHidden(), luxText.isEmpty());
    if (!luxText.isEmpty())
        QCOMPARE(luxLabel()->text(), luxText);
    QCOMPARE(levelLabel()->isHidden(), levelText.isEmpty());
    if (!levelText.isEmpty())
        QCOMPARE(levelLabel()->text(), levelText);
}

void tst_BacklightWidget::pendingChangeKeepsItsGroup()
{
    open();
    groupBox()->setCurrentIndex(1);
    m_fixture.clearCalls();
    levelBox()->setValue(60);
    groupBox()->setCurrentIndex(2);
    // Sent for group 2 before group 3 was read; nothing waits for group 3.
    QCOMPARE(m_fixture.writes(), QStringList({write("brightness", "60.0", 2), write("frontlight", "35")}));
    QVERIFY(!sendTimer()->isActive());

    m_fixture.clearCalls();
    levelBox()->setValue(70);
    m_fixture.closePage();
    // Closing the page sends a pending change instead of dropping it.
    QCOMPARE(m_fixture.writes(), QStringList({write("brightness", "70.0", 3), write("frontlight", "35")}));
}

void tst_BacklightWidget::options()
{
    open();
    m_fixture.clearCalls();
    QStringList seen;
    // The click below opens a modal dialog and does not return until it closes, so this runs
    // inside the dialog's event loop.
    QTimer::singleShot(0, this, [&seen, this] {
        auto *dialog = qobject_cast<BacklightOptions *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Backlight groups"));
        QCOMPARE(dialog->parent(), nullptr);
        // Nothing is written on opening the dialog, so this is empty until the edit adds to it.
        seen = m_fixture.writes();
        QDoubleSpinBox *group2 = dialog->groupSpinBox(2);
        QCOMPARE(group2->value(), 2.0);
        QCOMPARE(group2->singleStep(), 0.2);
        QCOMPARE(dialog->groupSpinBox(1)->value(), 10.0);
        group2->setValue(0.5);
        // The dialog follows the same step rule as the page: 0.5 gives 0.05 with two decimals.
        QCOMPARE(group2->singleStep(), 0.05);
        QCOMPARE(group2->decimals(), 2);
        seen << m_fixture.writes();
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Close"))
                button->click();
        }
    });
    QTest::mouseClick(m_page->findChild<QPushButton *>(), Qt::LeftButton);
    // The group's new minimum is written at once, with no wait for any timer.
    QCOMPARE(seen, QStringList {write("minimum", "0.5", 2)});
    QVERIFY(!QApplication::activeModalWidget());
}

MAROVEX_TEST_MAIN(tst_BacklightWidget)
#include "tst_backlightwidget.moc"
