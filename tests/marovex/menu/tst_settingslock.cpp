/*
 * Tests the settings lock page (PINDialog) and the PIN set-up dialog (PINSetup) against a
 * simulated server box running in a SimThread, with the lock page opened through the MenuManager
 * singleton. initTestCase points QSettings at a temporary folder and starts the simulator and the
 * config link. It also registers the lock page and a placeholder page, and shows a page stack
 * whose first widget stands for the dashboard. Before each test, init closes every page, removes
 * the stored proof, unlocks GlobalState and reloads the simulator's default config with an empty
 * call log. Each test sets the box's PIN, drives the widgets with QTest events and checks widget
 * visibility, GlobalState's pin, the proof in QSettings, the simulator's config and the "PIN"
 * writes that pinWrites collects.
 */
#include "marovextestmain.h"
#include "shownbox.h"
#include "childwidget.h"
#include "configlink.h"
#include "configmanager.h"
#include "globalstate.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "menumanager.h"
#include "pindialog.h"
#include "pinproof.h"
#include "pinsetup.h"
#include "qtobjecttracker.h"
#include "rpcdispatcher.h"
#include "serverinterface.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// The settings lock page and the PIN set-up dialog against the simulated
// server box's "PIN" service, the page opened through the menu manager.
class tst_SettingsLock : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs initTestCase once before the first test and cleanupTestCase once after the last;
    // init runs before every test function and every data row.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void unlock_data();
    void unlock();
    void returnDroppedWithThePage();
    void escapeKeepsPage_data();
    void escapeKeepsPage();
    void unlockedPage_data();
    void unlockedPage();
    void setPin_data();
    void setPin();
    void clearPin();
    void nextSetUp();

    void checkPin_data();
    void checkPin();
    void setupShows_data();
    void setupShows();
    void setupCommits_data();
    void setupCommits();
    void setupClosingWritesNothing();

    void cycleLogsNoPin();

private:
    // Writes the box's "PIN" straight into the simulator's config, so it records no RPC call and
    // never shows up in pinWrites.
    void setServerPin(const QString &pin);
    // Reads "PIN" from the simulator's config, giving "?" when the key is absent so that a missing
    // key differs from an empty PIN.
    QString simPin();
    // The writes of "PIN" since the last call, once the link has caught up.
    QStringList pinWrites();
    // Pushes the "lock" page and returns the PINDialog held by the QScrollArea on top of the
    // stack, or null if either cast fails.
    PINDialog *openLockPage();
    // Uses isHidden rather than isVisible, so it reports a child's own hidden state even when its
    // window is not shown, as with the unshown PINSetup dialogs.
    static bool shown(QWidget *parent, const char *name) { return !child<QWidget>(parent, name)->isHidden(); }
    // Gives an empty string both when the proof setting is absent and when it holds an empty
    // value.
    static QString storedProof() { return QSettings().value(PINDialog::proofSetting()).toString(); }

    // Holds this suite's settings files; the folder is deleted together with the test object.
    QTemporaryDir m_settingsDir;
    SimThread m_sim;
    // Filled by connectConfigLink in initTestCase.
    std::unique_ptr<ConfigManager> m_link;
    std::unique_ptr<ServerInterface> m_server;
    std::unique_ptr<QQmlEngine> m_engine;
    // Index 0 is the dashboard, so an empty page list leaves the dashboard on top.
    std::unique_ptr<QStackedWidget> m_stack;
};

namespace {

// Shorthand for the MenuManager singleton that every test drives.
MenuManager *menus()
{
    return MenuManager::instance();
}

// Sets the user-scope path for both formats, so QSettings() lands in the given folder whichever of
// the two it uses.
void useSettingsFolder(const QString &path)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

} // namespace

void tst_SettingsLock::initTestCase()
{
    // Settings of this suite only, apart from every other run.
    QtObjectTracker::follow();
    QVERIFY(m_settingsDir.isValid());
    // Standard locations resolve to test folders and not to the user's own.
    QStandardPaths::setTestModeEnabled(true);
    useSettingsFolder(m_settingsDir.path());
    // The organization and application names pick the file that QSettings() opens inside the
    // settings folder.
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_settingslock"));
    TestServerBox::useTestPorts();
    initMarovexShellResources();
    registerMarovexQmlTypes();

    const QHostAddress box = TestAddress::host(TestAddress::SettingsLockBox);
    // Starts the simulated box on the suite's own test address; the link below connects to the
    // same address.
    QVERIFY(m_sim.start(box, TestServerBox::options()));
    QVERIFY(connectConfigLink(m_link, box));
    m_server = std::make_unique<ServerInterface>(1);

    // Must come before any pushPage("lock"), because openLockPage and the menu entry both open the
    // page by that name.
    PINDialog::registerLockPage();
    // A bare placeholder page, used by returnDroppedWithThePage to cover the lock page.
    menus()->registerPage(QStringLiteral("backlight"), [](QWidget *stack) { return new QWidget(stack); });
    m_engine = std::make_unique<QQmlEngine>();
    m_stack = std::make_unique<QStackedWidget>();
    m_stack->addWidget(new QWidget); // the dashboard
    m_stack->resize(1000, 640);
    m_stack->show();
    // Waits until the stack is on screen, so later visibility checks and mouse clicks reach real
    // windows.
    QVERIFY(QTest::qWaitForWindowExposed(m_stack.get()));
    // The menu manager needs both the page stack and the QML engine before any page or the menu is
    // opened.
    menus()->setPageStack(m_stack.get());
    menus()->setEngine(m_engine.get());
}

void tst_SettingsLock::cleanupTestCase()
{
    // A line edit fades its clear button in and out with an animation that
    // belongs to no object and deletes itself when it ends; ending the
    // program first would leave the last one behind.
    QTRY_COMPARE(QtObjectTracker::count("QPropertyAnimation"), 0);
    QtObjectTracker::stop();
    // Resets the manager while the stack and engine it was given still exist; the objects then go
    // in reverse order of creation.
    menus()->reset();
    m_stack.reset();
    m_engine.reset();
    m_server.reset();
    m_link.reset();
}

void tst_SettingsLock::init()
{
    // Leaves only the dashboard, even when the last test failed with pages still open.
    menus()->closeAll();
    // Without a stored proof, requiredPin treats this installation as one that has not yet proved
    // the PIN.
    QSettings().remove(PINDialog::proofSetting());
    // An empty pin means unlocked; tests that want the locked state set it themselves.
    GlobalState::instance()->setPin(QString());
    // Restores the default config and empties the call log, so pinWrites sees only the current
    // test's writes.
    m_sim.run([](ServerBoxSim &sim) {
        sim.rpc()->loadConfig(JsonRpcService::defaultConfig());
        sim.rpc()->dispatcher()->clearCalls();
    });
}

void tst_SettingsLock::setServerPin(const QString &pin)
{
    m_sim.run([pin](ServerBoxSim &sim) { sim.rpc()->config()["services"]["PIN"] = pin.toStdString(); });
}

QString tst_SettingsLock::simPin()
{
    // Runs the lambda on the simulator's thread and hands its result back to the test.
    return QString::fromStdString(m_sim.get<std::string>(
        [](ServerBoxSim &sim) { return sim.rpc()->config()["services"].value("PIN", std::string("?")); }));
}

QStringList tst_SettingsLock::pinWrites()
{
    // Writes are notifications; a read behind them on the same link comes
    // back only after the box has taken them.
    PINDialog::serverPin();
    return m_sim.get<QStringList>([](ServerBoxSim &sim) {
        QStringList writes;
        // Keeps only writeService calls whose name is "PIN", in call order; a value that is
        // missing becomes "?".
        for (const auto &call : sim.rpc()->dispatcher()->calls()) {
            if (call.method == QLatin1String("writeService") && call.params.value("name", "") == "PIN")
                writes << QString::fromStdString(call.params.value("value", std::string("?")));
        }
        // Clearing the log makes each call return only the writes since the previous one, so a
        // second call in a row gives an empty list.
        sim.rpc()->dispatcher()->clearCalls();
        return writes;
    });
}

PINDialog *tst_SettingsLock::openLockPage()
{
    // The stack's current widget is the QScrollArea that wraps the page, not the PINDialog itself.
    menus()->pushPage(QStringLiteral("lock"));
    auto *area = qobject_cast<QScrollArea *>(m_stack->currentWidget());
    return area ? qobject_cast<PINDialog *>(area->widget()) : nullptr;
}

void tst_SettingsLock::unlock_data()
{
    // serverPin is the box's value, typed is what the user enters, and unlocks is whether the page
    // should unlock.
    QTest::addColumn<QString>("serverPin");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("unlocks");

    QTest::newRow("right PIN") << "2468"
                               << "2468" << true;
    // The box's value is trimmed before the comparison, so typing "2468" matches " 2468 ".
    QTest::newRow("server PIN with spaces") << " 2468 "
                                            << "2468" << true;
    QTest::newRow("letters") << "abcd"
                             << "abcd" << true;
    QTest::newRow("wrong PIN") << "2468"
                               << "2469" << false;
    // Only four characters fit into the entry.
    QTest::newRow("five-character server PIN") << "24680"
                                               << "24680" << false;
}

// Types the first three characters, checks that nothing happens, then types the rest and checks
// either the unlock path or the failure path.
void tst_SettingsLock::unlock()
{
    QFETCH(QString, serverPin);
    QFETCH(QString, typed);
    QFETCH(bool, unlocks);

    setServerPin(serverPin);
    // What the main window does at connection set-up.
    GlobalState::instance()->setPin(PINDialog::requiredPin());
    // Every row's box PIN yields a required PIN, so the page always opens locked here.
    QVERIFY(!GlobalState::instance()->pin().isEmpty());

    PINDialog *page = openLockPage();
    QVERIFY(page);
    QVERIFY(shown(page, "label_locked"));
    for (const char *hidden : {"label_desc", "label_ok", "label_fail", "saveButton", "clearButton"})
        QVERIFY2(!shown(page, hidden), hidden);
    // The entry hides its text, takes at most four characters and asks for digits, yet letters
    // such as "abcd" can still be typed.
    auto *edit = child<QLineEdit>(page, "pinEdit");
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QCOMPARE(edit->maxLength(), 4);
    QVERIFY(edit->inputMethodHints() & Qt::ImhDigitsOnly);

    // Three characters do nothing.
    QTest::keyClicks(edit, typed.left(3));
    QVERIFY(!GlobalState::instance()->pin().isEmpty());
    QVERIFY(!shown(page, "label_fail") && !shown(page, "label_ok"));

    // Timing starts just before the fourth character, because the delay before going back runs
    // from the unlock.
    QElapsedTimer clock;
    clock.start();
    // For the five-character row this types "80", and maxLength drops the "0", so the entry holds
    // "2468", which differs from "24680".
    QTest::keyClicks(edit, typed.mid(3));
    if (!unlocks) {
        QVERIFY(!GlobalState::instance()->pin().isEmpty());
        QVERIFY(shown(page, "label_fail"));
        QVERIFY(!shown(page, "label_ok"));
        QVERIFY(edit->isEnabled());
        // A wrong entry stores no proof, since init removed the earlier one.
        QVERIFY(storedProof().isEmpty());
        // One character less: the message stays, nothing else happens.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text().size(), 3);
        QVERIFY(shown(page, "label_fail"));
        QVERIFY(!GlobalState::instance()->pin().isEmpty());
        // A failed try keeps the lock page on the stack.
        QCOMPARE(menus()->pageNames(), QStringList {"lock"});
        return;
    }

    QVERIFY(GlobalState::instance()->pin().isEmpty());
    QVERIFY(shown(page, "label_ok"));
    QVERIFY(!shown(page, "label_fail"));
    // The entry is disabled once unlocked, so no more typing can change the result.
    QVERIFY(!edit->isEnabled());
    // The proof is salted and iterated, never the PIN or its bare digest.
    const QString proof = storedProof();
    QVERIFY(PinProof::isCurrent(proof));
    // The proof is checked against the trimmed box value, so for " 2468 " it must verify "2468".
    QVERIFY(PinProof::verify(proof, serverPin.trimmed()));
    // The page goes back by itself.
    QCOMPARE(menus()->pageNames(), QStringList {"lock"});
    // The spy is attached before waiting, so the single pageChanged from the automatic return is
    // caught.
    QSignalSpy back(menus(), &MenuManager::pageChanged);
    // Allows three seconds beyond the return delay before the test gives up.
    QVERIFY(back.wait(PINDialog::ReturnDelayMs + 3000));
    // The 50 ms slack covers timer granularity; an earlier return would mean the delay was
    // skipped.
    QVERIFY(clock.elapsed() >= PINDialog::ReturnDelayMs - 50);
    QVERIFY(menus()->pageNames().isEmpty());
    // Proved here: the next set-up does not lock.
    QCOMPARE(PINDialog::requiredPin(), QString());
    // Unlocking changes nothing on the box.
    QCOMPARE(simPin(), serverPin);
    QVERIFY(pinWrites().isEmpty());
}

// An unlock schedules the return; once another page is on top, the return must not pop anything.
void tst_SettingsLock::returnDroppedWithThePage()
{
    setServerPin(QStringLiteral("2468"));
    GlobalState::instance()->setPin(PINDialog::requiredPin());
    PINDialog *page = openLockPage();
    QVERIFY(page);
    QTest::keyClicks(child<QLineEdit>(page, "pinEdit"), QStringLiteral("2468"));
    QVERIFY(GlobalState::instance()->pin().isEmpty());
    // Another page replaces the lock page before it goes back.
    menus()->pushPage(QStringLiteral("backlight"));
    // The spy is created after the push, so the push's own pageChanged is not counted.
    QSignalSpy changes(menus(), &MenuManager::pageChanged);
    // No page change may come within the return delay plus half a second.
    QVERIFY(!changes.wait(PINDialog::ReturnDelayMs + 500));
    QCOMPARE(menus()->pageNames(), (QStringList {"lock", "backlight"}));
}

void tst_SettingsLock::escapeKeepsPage_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("locked") << true;
    QTest::newRow("unlocked") << false;
}

// The page stands in the page stack: Escape leaves it drawn.
void tst_SettingsLock::escapeKeepsPage()
{
    QFETCH(bool, locked);
    // Only the locked row sets GlobalState, so the unlocked row opens the page in its unlocked
    // state.
    setServerPin(QStringLiteral("2468"));
    if (locked)
        GlobalState::instance()->setPin(PINDialog::requiredPin());
    PINDialog *page = openLockPage();
    QVERIFY(page);
    // Visibility is polled because the page may be drawn only after the event loop runs.
    QTRY_VERIFY(page->isVisible());
    auto *edit = child<QLineEdit>(page, "pinEdit");
    // Escape is sent to the entry and to the page itself, covering both places a key could be
    // handled.
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(page, Qt::Key_Escape);
    QVERIFY(page->isVisible());
    QVERIFY(edit->isVisible());
    // The locked label stays shown in both rows, because the box holds a PIN in either case.
    QVERIFY(shown(page, "label_locked"));
    QCOMPARE(menus()->pageNames(), QStringList {"lock"});
    if (!locked)
        return;
    // The entry still unlocks.
    QTest::keyClicks(edit, QStringLiteral("2468"));
    QVERIFY(GlobalState::instance()->pin().isEmpty());
    QVERIFY(shown(page, "label_ok"));
}

void tst_SettingsLock::unlockedPage_data()
{
    QTest::addColumn<QString>("serverPin");
    QTest::addColumn<bool>("protectedShown");

    // "blanks" trims to empty, so the page treats it like no PIN, while a three-character value
    // still counts as set.
    QTest::newRow("no PIN") << "" << false;
    QTest::newRow("PIN") << "2468" << true;
    QTest::newRow("PIN with spaces") << " 2468 " << true;
    // Too short to lock, but the box holds something.
    QTest::newRow("three characters") << "123" << true;
    QTest::newRow("blanks") << "   " << false;
}

// GlobalState stays unlocked here, so the page opens with the set-up controls visible.
void tst_SettingsLock::unlockedPage()
{
    QFETCH(QString, serverPin);
    QFETCH(bool, protectedShown);

    setServerPin(serverPin);
    PINDialog *page = openLockPage();
    QVERIFY(page);
    QCOMPARE(shown(page, "label_locked"), protectedShown);
    QCOMPARE(shown(page, "clearButton"), protectedShown);
    QVERIFY(shown(page, "label_desc"));
    QVERIFY(shown(page, "saveButton"));
    QVERIFY(!shown(page, "label_ok") && !shown(page, "label_fail"));
    auto *edit = child<QLineEdit>(page, "pinEdit");
    // The entry is prefilled with the trimmed box value and fully selected, so typing replaces it.
    QCOMPARE(edit->text(), serverPin.trimmed());
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QCOMPARE(edit->selectedText(), edit->text());
    // Checks the user-visible texts of every label and button on the page.
    QCOMPARE(child<QLabel>(page, "label_locked")->text(), QStringLiteral("Marovex is PIN protected"));
    QCOMPARE(child<QLabel>(page, "label_desc")->text(),
             QStringLiteral("Protect system settings via 4 digit PIN"));
    QCOMPARE(child<QLabel>(page, "label_ok")->text(), QStringLiteral("PIN correct.\nFunctions unlocked."));
    QCOMPARE(child<QLabel>(page, "label_fail")->text(), QStringLiteral("Invalid PIN code!"));
    QCOMPARE(child<QPushButton>(page, "saveButton")->text(), QStringLiteral("  Set PIN  "));
    QCOMPARE(child<QPushButton>(page, "clearButton")->text(), QStringLiteral("  Clear PIN  "));
}

void tst_SettingsLock::setPin_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("accepted");

    // Only four digits that are not all zeros are accepted, and leading zeros are allowed, as in
    // "0042".
    QTest::newRow("digits") << "1357" << true;
    QTest::newRow("digits with a space") << "135 " << false;
    QTest::newRow("leading zeros") << "0042" << true;
    // What the set-up dialog would show as "not active".
    QTest::newRow("letters") << "abcd" << false;
    QTest::newRow("zeros") << "0000" << false;
    QTest::newRow("three digits") << "135" << false;
}

void tst_SettingsLock::setPin()
{
    QFETCH(QString, entry);
    QFETCH(bool, accepted);

    setServerPin(QStringLiteral("2468"));
    // Stores a proof of the current box PIN first, so the rejected rows can show that it is left
    // unchanged.
    const QString proofBefore = PinProof::make(QStringLiteral("2468"), 1000);
    QSettings().setValue(PINDialog::proofSetting(), proofBefore);
    PINDialog *page = openLockPage();
    QVERIFY(page);
    auto *edit = child<QLineEdit>(page, "pinEdit");
    // Clears the prefilled box PIN so that only the row's entry is saved.
    edit->clear();
    QTest::keyClicks(edit, entry);
    QTest::mouseClick(child<QPushButton>(page, "saveButton"), Qt::LeftButton);

    // label_fail also serves as the message for a rejected new PIN.
    QCOMPARE(shown(page, "label_fail"), !accepted);
    QVERIFY(!shown(page, "label_ok"));
    QVERIFY(shown(page, "label_locked"));
    // The clear button stays, because the box still holds a PIN after either outcome.
    QVERIFY(shown(page, "clearButton"));
    // Setting never locks this program.
    QVERIFY(GlobalState::instance()->pin().isEmpty());
    if (!accepted) {
        QVERIFY(pinWrites().isEmpty());
        QCOMPARE(simPin(), QStringLiteral("2468"));
        QCOMPARE(storedProof(), proofBefore);
        return;
    }
    // An accepted PIN is written exactly once, and the stored proof is replaced by one for the new
    // PIN.
    QCOMPARE(pinWrites(), QStringList {entry});
    QCOMPARE(simPin(), entry);
    QVERIFY(PinProof::isCurrent(storedProof()));
    QVERIFY(PinProof::verify(storedProof(), entry));
}

// Clearing writes an empty string to the box and empties the stored proof while keeping its key.
void tst_SettingsLock::clearPin()
{
    setServerPin(QStringLiteral("2468"));
    QSettings().setValue(PINDialog::proofSetting(), PinProof::make(QStringLiteral("2468"), 1000));
    PINDialog *page = openLockPage();
    QVERIFY(page);
    QTest::mouseClick(child<QPushButton>(page, "clearButton"), Qt::LeftButton);
    QVERIFY(child<QLineEdit>(page, "pinEdit")->text().isEmpty());
    QCOMPARE(pinWrites(), QStringList {QString()});
    QCOMPARE(simPin(), QString());
    // The key stays in QSettings with an empty value, as the next check shows.
    QVERIFY(QSettings().contains(PINDialog::proofSetting()));
    QCOMPARE(storedProof(), QString());
    QVERIFY(!shown(page, "label_locked"));
    QVERIFY(!shown(page, "clearButton"));
    QVERIFY(!shown(page, "label_fail"));
    // With the box PIN empty, no later set-up asks for a PIN.
    QCOMPARE(PINDialog::requiredPin(), QString());
}

// Leaves the default box config in place and saves a PIN from the lock page.
void tst_SettingsLock::nextSetUp()
{
    PINDialog *page = openLockPage();
    QVERIFY(page);
    QTest::keyClicks(child<QLineEdit>(page, "pinEdit"), QStringLiteral("8642"));
    QTest::mouseClick(child<QPushButton>(page, "saveButton"), Qt::LeftButton);
    QCOMPARE(pinWrites(), QStringList {"8642"});
    // This installation set it: not asked.
    QCOMPARE(PINDialog::requiredPin(), QString());

    // Another installation (a settings folder of its own) is asked.
    QTemporaryDir otherPc;
    QVERIFY(otherPc.isValid());
    useSettingsFolder(otherPc.path());
    const QString other = PINDialog::requiredPin();
    // Switches back before comparing, because a failing QCOMPARE returns at once and would leave
    // the suite reading the deleted temporary folder.
    useSettingsFolder(m_settingsDir.path());
    QCOMPARE(other, QStringLiteral("8642"));
    QCOMPARE(PINDialog::requiredPin(), QString());
}

void tst_SettingsLock::checkPin_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    // Exactly four ASCII digits are valid, except "0000"; signs, spaces, letters and the row named
    // other digits are invalid.
    QTest::newRow("1234") << "1234" << true;
    QTest::newRow("0001") << "0001" << true;
    QTest::newRow("9999") << "9999" << true;
    QTest::newRow("0000") << "0000" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("three digits") << "123" << false;
    QTest::newRow("12345") << "12345" << false;
    QTest::newRow("letters") << "abcd" << false;
    QTest::newRow("digits and a letter") << "12a4" << false;
    QTest::newRow("sign") << "+123" << false;
    QTest::newRow("negative") << "-123" << false;
    QTest::newRow("leading space") << " 123" << false;
    QTest::newRow("trailing space") << "1234 " << false;
    QTest::newRow("other digits") << QString::fromUtf8("١٢٣٤") << false;
}

void tst_SettingsLock::checkPin()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // checkPIN is static, so no dialog is needed.
    QCOMPARE(PINSetup::checkPIN(text), valid);
}

void tst_SettingsLock::setupShows_data()
{
    QTest::addColumn<QString>("serverPin");
    QTest::addColumn<bool>("active");

    // The dialog shows the PIN as active only when checkPIN would accept it; unlike the lock page,
    // " 1234" is not trimmed and counts as inactive.
    QTest::newRow("PIN") << "1234" << true;
    QTest::newRow("no PIN") << "" << false;
    QTest::newRow("zeros") << "0000" << false;
    QTest::newRow("letters") << "abcd" << false;
    QTest::newRow("five digits") << "12345" << false;
    QTest::newRow("with a space") << " 1234" << false;
}

void tst_SettingsLock::setupShows()
{
    QFETCH(QString, serverPin);
    QFETCH(bool, active);

    setServerPin(serverPin);
    // The dialog is never shown; shown() works anyway because it reads isHidden.
    PINSetup dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("PIN protection"));
    QCOMPARE(shown(&dialog, "label_active"), active);
    QCOMPARE(shown(&dialog, "label_inactive"), !active);
    auto *edit = child<QLineEdit>(&dialog, "pinEdit");
    // The entry is prefilled only with an active PIN; otherwise it starts empty.
    QCOMPARE(edit->text(), active ? serverPin : QString());
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QCOMPARE(edit->maxLength(), 4);
    QVERIFY(edit->isClearButtonEnabled());
    // Opening the dialog only reads the box.
    QVERIFY(pinWrites().isEmpty());
}

void tst_SettingsLock::setupCommits_data()
{
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("written");

    // Builds every entry twice, committed by Return and by the set button, eight rows in all.
    for (const bool byReturn : {false, true}) {
        const char *how = byReturn ? "Return" : "SET PIN";
        QTest::addRow("%s, valid", how) << byReturn << "4321"
                                        << "4321";
        // An invalid entry commits an empty string, so "0000" clears the box PIN rather than being
        // refused.
        QTest::addRow("%s, zeros", how) << byReturn << "0000"
                                        << "";
        QTest::addRow("%s, three digits", how) << byReturn << "432"
                                               << "";
        QTest::addRow("%s, empty", how) << byReturn << ""
                                        << "";
    }
}

void tst_SettingsLock::setupCommits()
{
    QFETCH(bool, byReturn);
    QFETCH(QString, entry);
    QFETCH(QString, written);

    setServerPin(QStringLiteral("1234"));
    PINSetup dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *edit = child<QLineEdit>(&dialog, "pinEdit");
    // Removes the prefilled "1234", since that value is valid and fills the entry.
    edit->clear();
    QTest::keyClicks(edit, entry);
    if (byReturn)
        QTest::keyClick(edit, Qt::Key_Return);
    else
        QTest::mouseClick(child<QPushButton>(&dialog, "setButton"), Qt::LeftButton);

    // Each commit writes exactly once, whether the value is the entry or an empty string.
    QCOMPARE(pinWrites(), QStringList {written});
    QCOMPARE(simPin(), written);
    QCOMPARE(shown(&dialog, "label_active"), !written.isEmpty());
    QCOMPARE(shown(&dialog, "label_inactive"), written.isEmpty());
    QVERIFY(shownBox(&dialog));
    // The set-up dialog leaves the lock and this installation's proof alone.
    QVERIFY(GlobalState::instance()->pin().isEmpty());
    QVERIFY(!QSettings().contains(PINDialog::proofSetting()));
}

void tst_SettingsLock::setupClosingWritesNothing()
{
    // Shown as "not active", with an empty entry: closing keeps the PIN.
    setServerPin(QStringLiteral("abcd"));
    PINSetup dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The entry must have focus before typing, so the test activates the window and polls for
    // focus.
    dialog.activateWindow();
    auto *edit = child<QLineEdit>(&dialog, "pinEdit");
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // Two digits are not a valid PIN, but they are only typed and never committed.
    QTest::keyClicks(edit, QStringLiteral("98"));
    QTest::mouseClick(child<QPushButton>(&dialog, "pushButton"), Qt::LeftButton);
    // The close button accepts the dialog without writing, so the box keeps "abcd".
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QVERIFY(pinWrites().isEmpty());
    QCOMPARE(simPin(), QStringLiteral("abcd"));
}

// Runs a whole cycle (unlock from the menu, set, clear, set-up dialog) with the log captured, then
// checks that no log line contains any of the three PINs or "pbkdf2".
void tst_SettingsLock::cycleLogsNoPin()
{
    // Three different PINs, so a leak of any of them can be found in the log.
    const QStringList pins {"7351", "8642", "9517"};
    LogCapture log;

    setServerPin(pins.at(0));
    GlobalState::instance()->setPin(PINDialog::requiredPin());
    // Reached from the menu, as the user does.
    menus()->openMenu();
    QQuickWidget *menu = menus()->menuWidget();
    QVERIFY(menu && menu->rootObject());
    // List delegates are no QObject children of the root: look along the view.
    const std::function<QQuickItem *(QQuickItem *)> find = [&find](QQuickItem *item) -> QQuickItem * {
        if (item->objectName() == QLatin1String("menuEntry_lock"))
            return item;
        const auto children = item->childItems();
        for (QQuickItem *c : children) {
            if (QQuickItem *found = find(c))
                return found;
        }
        return nullptr;
    };
    QQuickItem *entry = find(menu->rootObject());
    QVERIFY(entry);
    // While locked, the menu entry's label reads "Unlock".
    QCOMPARE(entry->findChild<QQuickItem *>(QStringLiteral("label"))->property("text").toString(),
             QStringLiteral("Unlock"));
    // Clicks the entry's centre in scene coordinates, which for a QQuickWidget are the widget's
    // own coordinates.
    const QPointF centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QCOMPARE(menus()->pageNames(), QStringList {"lock"});
    auto *page = qobject_cast<PINDialog *>(qobject_cast<QScrollArea *>(m_stack->currentWidget())->widget());
    QVERIFY(page);

    // Unlock, with a wrong try first.
    QTest::keyClicks(child<QLineEdit>(page, "pinEdit"), QStringLiteral("7352"));
    QTest::keyClick(child<QLineEdit>(page, "pinEdit"), Qt::Key_Backspace);
    QTest::keyClick(child<QLineEdit>(page, "pinEdit"), Qt::Key_1);
    QVERIFY(GlobalState::instance()->pin().isEmpty());
    QVERIFY(log.contains(QStringLiteral("Valid Pin entered.")));
    // Once unlocked, the same entry's label reads "Pin Lock".
    QCOMPARE(entry->findChild<QQuickItem *>(QStringLiteral("label"))->property("text").toString(),
             QStringLiteral("Pin Lock"));
    QTRY_VERIFY_WITH_TIMEOUT(menus()->pageNames().isEmpty(), PINDialog::ReturnDelayMs + 3000);

    // Set a new PIN, clear it, then set one in the set-up dialog.
    page = openLockPage();
    QVERIFY(page);
    child<QLineEdit>(page, "pinEdit")->clear();
    QTest::keyClicks(child<QLineEdit>(page, "pinEdit"), pins.at(1));
    QTest::mouseClick(child<QPushButton>(page, "saveButton"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(page, "clearButton"), Qt::LeftButton);
    {
        PINSetup dialog;
        QTest::keyClicks(child<QLineEdit>(&dialog, "pinEdit"), pins.at(2));
        QTest::keyClick(child<QLineEdit>(&dialog, "pinEdit"), Qt::Key_Return);
    }
    // The three writes arrive in order: the new PIN, the empty clear, then the set-up dialog's
    // PIN.
    QCOMPARE(pinWrites(), (QStringList {pins.at(1), QString(), pins.at(2)}));
    // Another installation's next set-up.
    QSettings().remove(PINDialog::proofSetting());
    // Without a proof, the next set-up asks for the last PIN written.
    QCOMPARE(PINDialog::requiredPin(), pins.at(2));
    menus()->closeAll();

    QVERIFY(log.contains(QStringLiteral("Server requires PIN for Marovex")));
    const QStringList lines = log.lines();
    for (const QString &line : lines) {
        for (const QString &pin : pins) {
            // The failure message names the line's number only.
            QVERIFY2(!line.contains(pin), qPrintable(QStringLiteral("line %1").arg(lines.indexOf(line))));
        }
        // No line may contain the text "pbkdf2" either.
        QVERIFY2(!line.contains(QLatin1String("pbkdf2")),
                 qPrintable(QStringLiteral("line %1").arg(lines.indexOf(line))));
    }
}

// Defines the program's entry point; the moc include after it is needed because Q_OBJECT is
// declared in this .cpp file.
MAROVEX_TEST_MAIN(tst_SettingsLock)
#include "tst_settingslock.moc"
