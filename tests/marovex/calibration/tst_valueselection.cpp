/*
 * Tests the value picker dialog against a simulated server link, driving it with real clicks and
 * key presses. Each test opens the dialog through open(). open() keeps the dialog in m_dialog,
 * routes both valueChanged overloads and accepted/rejected into SignalTrace, and waits until the
 * dialog is exposed. Assertions read three things: the lines traced into the LogCapture that
 * init() creates fresh for each test, the item texts of the two lists found by object name, and
 * the RPC calls the link recorded in order. cleanup() destroys the dialog before the capture and
 * switches the config link back on, because one test turns it off.
 */
#include "marovextestmain.h"
#include "shownbox.h"
#include "jsoncompare.h"
#include "valueselection.h"

#include "logcapture.h"
#include "rpcfaults.h"
#include "signaltrace.h"
#include "simlink.h"
#include "testaddresses.h"

#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using nlohmann::json;
using Fault = RpcDispatcher::Fault;

// The value picker against the simulated server box's value catalogue.
class tst_ValueSelection : public QObject
{
    Q_OBJECT
private slots:
    // Starts the simulated link once for the whole run; init() only resets its state between
    // tests.
    void initTestCase();
    void init();
    void cleanup();

    void preselection_data();
    void preselection();
    void groupClickFills();
    void valueClick_data();
    void valueClick();
    void unknownValueKeepsItOpen();
    void closingWithoutChoice_data();
    void closingWithoutChoice();
    void failingCalls();
    void geometry_data();
    void geometry();
    void secondClickDuringLookup();
    void deletedOnCloseAsCallersUseIt();

private:
    // A shown dialog whose signals are traced.
    QPointer<ValueSelection> open(int valueId, bool withCancel = true, bool factory = false,
                                  int height = 600);
    // Looks the list up by object name, so it returns null if the dialog names its list
    // differently.
    static QListWidget *groupList(ValueSelection *dialog);
    static QListWidget *valueList(ValueSelection *dialog);
    static QStringList texts(QListWidget *list);
    static void click(QListWidget *list, int row);

    // Shared by every test. Faults set with setFault stay in force until a default Fault()
    // replaces them or init() resets the link.
    SimLink m_link;
    std::unique_ptr<LogCapture> m_log;
    // Sole owner of the current dialog unless a test releases it. Assigning a new dialog destroys
    // the previous one, which failingCalls relies on when it opens twice.
    std::unique_ptr<ValueSelection> m_dialog;
};

void tst_ValueSelection::initTestCase()
{
    QVERIFY(m_link.start(TestAddress::host(TestAddress::ValueSelection)));
}

void tst_ValueSelection::init()
{
    m_link.reset();
    m_log = std::make_unique<LogCapture>();
}

void tst_ValueSelection::cleanup()
{
    // The dialog goes first, while the capture that its traced signals write into still exists.
    m_dialog.reset();
    m_log.reset();
    // Done in cleanup so that a failing secondClickDuringLookup cannot leave the next test on the
    // other link.
    m_link.useConfigLink(true);
}

QPointer<ValueSelection> tst_ValueSelection::open(int valueId, bool withCancel, bool factory, int height)
{
    m_dialog = std::make_unique<ValueSelection>(valueId, withCancel, factory, height);
    ValueSelection *dialog = m_dialog.get();
    // qOverload is needed because valueChanged has an int overload and an (int, QString) overload.
    // The two give lines such as "valueChanged 135" and "valueChanged 135 'House Battery'".
    connect(dialog, qOverload<int>(&ValueSelection::valueChanged), this,
            [](int id) { SignalTrace::trace(QStringLiteral("valueChanged %1").arg(id)); });
    connect(dialog, qOverload<int, QString>(&ValueSelection::valueChanged), this,
            [](int id, const QString &name) {
                SignalTrace::trace(QStringLiteral("valueChanged %1 '%2'").arg(id).arg(name));
            });
    connect(dialog, &QDialog::accepted, this, [] { SignalTrace::trace(QStringLiteral("accepted")); });
    connect(dialog, &QDialog::rejected, this, [] { SignalTrace::trace(QStringLiteral("rejected")); });
    dialog->show();
    // Clicks go to item rectangles, so the window must be exposed first; a timeout only warns, and
    // later comparisons then fail.
    if (!QTest::qWaitForWindowExposed(dialog))
        qWarning("dialog not exposed");
    // Returned as a QPointer so that a test can see the dialog being deleted, as
    // deletedOnCloseAsCallersUseIt does.
    return dialog;
}

QListWidget *tst_ValueSelection::groupList(ValueSelection *dialog)
{
    return dialog->findChild<QListWidget *>(QStringLiteral("groupList"));
}

QListWidget *tst_ValueSelection::valueList(ValueSelection *dialog)
{
    return dialog->findChild<QListWidget *>(QStringLiteral("valueList"));
}

QStringList tst_ValueSelection::texts(QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result << list->item(row)->text();
    return result;
}

void tst_ValueSelection::click(QListWidget *list, int row)
{
    // Clicks the viewport at the centre of the item's visual rectangle, which is only meaningful
    // once the list is laid out and the row exists.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

void tst_ValueSelection::preselection_data()
{
    QTest::addColumn<int>("valueId");
    QTest::addColumn<int>("group");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("value");

    // Id 0 preselects nothing: no group row is current and the value list stays empty.
    QTest::newRow("id 0") << 0 << -1 << QStringList {} << -1;
    QTest::newRow("one group") << 1342 << 4 << QStringList {"House Battery", "Engine Speed"} << 1;
    QTest::newRow("two groups: the first") << 135 << 3 << QStringList {"House Battery"} << 0;
    // The expected group is the one the value's config names, not the first row that lists it. Id
    // 103 also appears at row 1 of Navigation (see unknownValueKeepsItOpen), yet row 2 is expected
    // here.
    QTest::newRow("two groups, listed second")
        << 103 << 2 << QStringList {"Boat Speed", "True Wind Speed", "Target Boat Speed"} << 0;
    // Expects no fallback to a later group when the first named group is absent.
    QTest::newRow("first group missing") << 141 << -1 << QStringList {} << -1;
    QTest::newRow("no group") << 107 << -1 << QStringList {} << -1;
    QTest::newRow("unknown id") << 9999 << -1 << QStringList {} << -1;
}

void tst_ValueSelection::preselection()
{
    QFETCH(int, valueId);
    QFETCH(int, group);
    QFETCH(QStringList, values);
    QFETCH(int, value);

    const QPointer<ValueSelection> dialog = open(valueId);
    QCOMPARE(texts(groupList(dialog)),
             (QStringList {"Navigation", "Wind", "Performance", "Electrics", "Engine", "Spare"}));
    QCOMPARE(groupList(dialog)->currentRow(), group);
    QCOMPARE(texts(valueList(dialog)), values);
    QCOMPARE(valueList(dialog)->currentRow(), value);
    // Preselection itself emits none of the traced signals.
    QVERIFY(SignalTrace::lines(*m_log).isEmpty());
    QVERIFY(shownBox(dialog));

    // The expected call sequence is built from the row: getValueGroups always, getValueConfig only
    // for a positive id, getGroupValues only when a group became current. The unknown id 9999
    // therefore expects two calls.
    const QVector<RpcDispatcher::Call> calls = m_link.calls();
    QStringList methods;
    for (const RpcDispatcher::Call &call : calls)
        methods << call.method;
    QStringList expected {"getValueGroups"};
    if (valueId > 0)
        expected << "getValueConfig";
    if (group >= 0)
        expected << "getGroupValues";
    QCOMPARE(methods, expected);
}

void tst_ValueSelection::groupClickFills()
{
    const QPointer<ValueSelection> dialog = open(0);
    click(groupList(dialog), 1);
    QCOMPARE(texts(valueList(dialog)),
             (QStringList {"Apparent Wind Speed", "True Wind Speed", "Apparent Wind Angle", "True Wind Angle",
                           "Mast Angle"}));
    // The group is sent by name, with factory false as open() defaults it.
    QCOMPARE(m_link.calls(QStringLiteral("getGroupValues")).last().params,
             (json {{"group", "Wind"}, {"factory", false}}));
    // The empty group, then by key back to the one before.
    click(groupList(dialog), 5);
    QVERIFY(texts(valueList(dialog)).isEmpty());
    // Up from row 5 lands on row 4, Electrics, so moving the current row by key also fills the
    // value list.
    QTest::keyClick(groupList(dialog), Qt::Key_Up);
    QCOMPARE(texts(valueList(dialog)), (QStringList {"House Battery", "Engine Speed"}));
    QVERIFY(SignalTrace::lines(*m_log).isEmpty());
}

void tst_ValueSelection::valueClick_data()
{
    QTest::addColumn<bool>("factory");
    QTest::addColumn<int>("preselect");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");

    QTest::newRow("user names") << false << 0 << 3 << 0 << "House Battery" << 135;
    QTest::newRow("factory names") << true << 0 << 3 << 0 << "Battery Voltage" << 135;
    // With group -1 no group is clicked. The preselected Performance list already shows Boat Speed
    // at row 0, and choosing the current value again still accepts.
    QTest::newRow("the current value again") << false << 103 << -1 << 0 << "Boat Speed" << 103;
    QTest::newRow("value of a second group") << false << 0 << 2 << 1 << "True Wind Speed" << 112;
}

void tst_ValueSelection::valueClick()
{
    QFETCH(bool, factory);
    QFETCH(int, preselect);
    QFETCH(int, group);
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(int, id);

    const QPointer<ValueSelection> dialog = open(preselect, true, factory);
    if (group >= 0)
        click(groupList(dialog), group);
    // json() is the default when the key is missing, so a request without the factory flag fails
    // this comparison.
    QCOMPARE(m_link.calls(QStringLiteral("getGroupValues")).last().params.value("factory", json()),
             json(factory));
    click(valueList(dialog), row);

    // Order matters: the int overload, then the (int, QString) overload, then accepted.
    QCOMPARE(
        SignalTrace::lines(*m_log),
        (QStringList {QStringLiteral("valueChanged %1").arg(id),
                      QStringLiteral("valueChanged %1 '%2'").arg(id).arg(name), QStringLiteral("accepted")}));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // The id comes from a name lookup of the clicked text, with the same factory flag as the list.
    QCOMPARE(m_link.calls(QStringLiteral("findValueByName")).last().params,
             (json {{"name", name.toStdString()}, {"factory", factory}}));
}

void tst_ValueSelection::unknownValueKeepsItOpen()
{
    // The box knows no value of a name that its list showed.
    const QPointer<ValueSelection> dialog = open(0);
    click(groupList(dialog), 0);
    Fault fault;
    fault.kind = Fault::Result;
    // The lookup answers with result 0 instead of an id, which the dialog must treat as no match.
    fault.result = 0;
    m_link.setFault(QStringLiteral("findValueByName"), fault);
    click(valueList(dialog), 1);
    QVERIFY(shownBox(dialog));
    QVERIFY(SignalTrace::lines(*m_log).isEmpty());

    // The next click is taken.
    m_link.setFault(QStringLiteral("findValueByName"), Fault());
    click(valueList(dialog), 1);
    // Row 1 of Navigation resolves to 103.
    QCOMPARE(SignalTrace::lines(*m_log).first(), QStringLiteral("valueChanged 103"));
}

void tst_ValueSelection::closingWithoutChoice_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

void tst_ValueSelection::closingWithoutChoice()
{
    QFETCH(bool, escape);
    const QPointer<ValueSelection> dialog = open(135);
    if (escape)
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(SignalTrace::lines(*m_log), QStringList {QStringLiteral("rejected")});
    // Closing without a choice never looks a name up.
    QVERIFY(m_link.calls(QStringLiteral("findValueByName")).isEmpty());
}

void tst_ValueSelection::failingCalls()
{
    Fault fault;
    // Each call is failed with an error object in turn; the dialog must still open.
    fault.kind = Fault::ErrorObject;
    m_link.setFault(QStringLiteral("getValueGroups"), fault);
    QPointer<ValueSelection> dialog = open(135);
    QCOMPARE(groupList(dialog)->count(), 0);
    QCOMPARE(valueList(dialog)->count(), 0);
    // Even with no groups, Cancel is still there to leave by.
    QVERIFY(dialog->findChild<QPushButton *>());

    m_link.setFault(QStringLiteral("getValueGroups"), Fault());
    m_link.setFault(QStringLiteral("getValueConfig"), fault);
    // Replaces and destroys the first dialog. With the config lookup failing, groups are listed
    // but none is preselected.
    dialog = open(135);
    QCOMPARE(groupList(dialog)->count(), 6);
    QCOMPARE(groupList(dialog)->currentRow(), -1);

    m_link.setFault(QStringLiteral("getGroupValues"), fault);
    click(groupList(dialog), 1);
    QCOMPARE(valueList(dialog)->count(), 0);

    m_link.setFault(QStringLiteral("getGroupValues"), Fault());
    m_link.setFault(QStringLiteral("findValueByName"), fault);
    click(groupList(dialog), 0);
    click(valueList(dialog), 0);
    // A failed lookup keeps the dialog open, just like an unknown name.
    QVERIFY(shownBox(dialog));
    QVERIFY(SignalTrace::lines(*m_log).isEmpty());
}

void tst_ValueSelection::geometry_data()
{
    QTest::addColumn<bool>("withCancel");
    QTest::addColumn<QRect>("groups");
    QTest::addColumn<QRect>("cancel");
    // With Cancel, the group column shrinks to 568 and the 30-high button sits at y 568 below it.
    // The value list always spans x 306 to 920 (306 + 614), the dialog width.
    QTest::newRow("with Cancel") << true << QRect(0, 0, 306, 568) << QRect(0, 568, 306, 30);
    QTest::newRow("without Cancel") << false << QRect(0, 0, 306, 600) << QRect();
}

void tst_ValueSelection::geometry()
{
    QFETCH(bool, withCancel);
    QFETCH(QRect, groups);
    QFETCH(QRect, cancel);

    const QPointer<ValueSelection> dialog = open(0, withCancel, false, 600);
    QCOMPARE(dialog->size(), QSize(920, 600));
    QVERIFY(dialog->isModal());
    QCOMPARE(groupList(dialog)->geometry(), groups);
    QCOMPARE(valueList(dialog)->geometry(), QRect(306, 0, 614, 600));
    QPushButton *button = dialog->findChild<QPushButton *>();
    QCOMPARE(button != nullptr, withCancel);
    if (button) {
        QCOMPARE(button->text(), QStringLiteral("Cancel"));
        QCOMPARE(button->geometry(), cancel);
    }
}

void tst_ValueSelection::secondClickDuringLookup()
{
    // Over HTTP the wait for the reply runs an event loop, in which a
    // second click arrives.
    m_link.useConfigLink(false);
    const QPointer<ValueSelection> dialog = open(0);
    click(groupList(dialog), 3);
    // Slows the name lookup so that the first click is still waiting when the timer fires.
    m_link.setFault(QStringLiteral("findValueByName"), RpcFaults::delay(300, -1));

    bool clickedAgain = false;
    // The dialog is checked because the first click may already have closed or deleted it.
    QTimer::singleShot(50, this, [&] {
        clickedAgain = true;
        if (dialog)
            click(valueList(dialog), 0);
    });
    click(valueList(dialog), 0);
    // True here only if the timer fired inside the first click, that is during the lookup wait.
    QVERIFY(clickedAgain);
    QCOMPARE(SignalTrace::lines(*m_log),
             (QStringList {"valueChanged 135", "valueChanged 135 'House Battery'", "accepted"}));
    // The second click started no lookup of its own.
    QCOMPARE(m_link.calls(QStringLiteral("findValueByName")).size(), 1);

    // Clicks on the closed dialog are ignored as well.
    click(valueList(dialog), 0);
    QCOMPARE(SignalTrace::lines(*m_log).size(), 3);
}

void tst_ValueSelection::deletedOnCloseAsCallersUseIt()
{
    const QPointer<ValueSelection> dialog = open(0);
    // Callers set this attribute, so closing hands the dialog to deferred deletion.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog.release(); // owned by its close from now on
    click(groupList(dialog), 0);
    click(valueList(dialog), 0);
    QCOMPARE(SignalTrace::lines(*m_log),
             (QStringList {"valueChanged 101", "valueChanged 101 'Heading'", "accepted"}));
    // QTRY waits because deletion on close happens later, through the event loop, which then nulls
    // the QPointer.
    QTRY_VERIFY(!dialog);
}

MAROVEX_TEST_MAIN(tst_ValueSelection)
#include "tst_valueselection.moc"
