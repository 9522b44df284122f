#include "serversession.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using Change = ServerSession::Change;

// How the code that calls relates to the change.
enum class Caller
{
    BeganBefore, // a page's run that merely noticed the change (its own call found the link gone)
    BringsChange, // the run that brings the change and goes on (the set-up finding the lock)
    ClosingWrites, // the delete of a page closed before the change
    BeganAfter, // a run that began after the change
};

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Caller)

// Which code may still call the server after the server changed, and what a
// refusal says.
class tst_ServerSession : public QObject
{
    Q_OBJECT
private slots:
    void callAfterChange_data();
    void callAfterChange();
    void refusalSaysWhatWasWritten_data();
    void refusalSaysWhatWasWritten();
};

void tst_ServerSession::callAfterChange_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<Caller>("caller");
    QTest::addColumn<bool>("mayCall");
    QTest::addColumn<bool>("forAnotherBox"); // what it shows is rejected

    const struct
    {
        const char *name;
        Change change;
    } changes[] = {
        {"another server", Change::OtherServer},
        {"settings lock", Change::SettingsLock},
        {"link lost", Change::LinkLost},
    };
    for (const auto &c : changes) {
        const bool otherBox = c.change == Change::OtherServer;
        QTest::addRow("%s: run that noticed it", c.name) << c.change << Caller::BeganBefore << false << otherBox;
        QTest::addRow("%s: run that brings it", c.name) << c.change << Caller::BringsChange << true << false;
        // The box it was open on is still the one connected: its way out goes there.
        QTest::addRow("%s: closing writes", c.name) << c.change << Caller::ClosingWrites << !otherBox << otherBox;
        QTest::addRow("%s: run begun after", c.name) << c.change << Caller::BeganAfter << true << false;
    }
}

void tst_ServerSession::callAfterChange()
{
    QFETCH(Change, change);
    QFETCH(Caller, caller);
    QFETCH(bool, mayCall);
    QFETCH(bool, forAnotherBox);

    ServerSession::Run outer; // the event the code runs in
    std::unique_ptr<ServerSession::Run> run;
    if (caller == Caller::ClosingWrites)
        run = std::make_unique<ServerSession::Run>(ServerSession::ClosingWrites {ServerSession::boxGeneration()});
    else if (caller != Caller::BeganAfter)
        run = std::make_unique<ServerSession::Run>();
    QVERIFY(ServerSession::mayCall("getService"));

    ServerSession::advance(change, QStringLiteral("the case's change"),
                           caller == Caller::BringsChange ? run.get() : nullptr);
    if (caller == Caller::BeganAfter)
        run = std::make_unique<ServerSession::Run>();

    QSignalSpy refused(ServerSession::instance(), &ServerSession::callRefused);
    QCOMPARE(ServerSession::currentRun(), run.get());
    QCOMPARE(ServerSession::mayCall("writeRuntimeData"), mayCall);
    QCOMPARE(refused.count(), mayCall ? 0 : 1);
    QCOMPARE(run->forAnotherBox(), forAnotherBox);
    // The run around it began before the change, and nothing carried it.
    run.reset();
    QCOMPARE(ServerSession::mayCall("writeRuntimeData"), false);
}

void tst_ServerSession::refusalSaysWhatWasWritten_data()
{
    QTest::addColumn<QStringList>("sentBefore");
    QTest::addColumn<bool>("userAction");
    QTest::addColumn<bool>("partial");

    QTest::newRow("nothing sent, by itself") << QStringList() << false << false;
    QTest::newRow("nothing sent, a click") << QStringList() << true << false;
    QTest::newRow("only reads") << QStringList {"getSensorCorrection", "findValueByName", "listFiles"} << true
                                << false;
    QTest::newRow("a write") << QStringList {"writeSensorCorrection"} << false << true;
    QTest::newRow("a read, then a call that changes the box")
        << QStringList {"getPolarTables", "setActivePolarTable"} << true << true;
}

void tst_ServerSession::refusalSaysWhatWasWritten()
{
    QFETCH(QStringList, sentBefore);
    QFETCH(bool, userAction);
    QFETCH(bool, partial);

    ServerSession::Run run;
    run.setUserAction(userAction);
    for (const QString &method : qAsConst(sentBefore))
        QVERIFY(ServerSession::mayCall(method.toUtf8().constData()));
    ServerSession::advance(Change::LinkLost, QStringLiteral("the case's change"));

    QSignalSpy refused(ServerSession::instance(), &ServerSession::callRefused);
    QVERIFY(!ServerSession::mayCall("writeSensorCorrection"));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("writeSensorCorrection"));
    QCOMPARE(refused.at(0).at(1).toBool(), partial);
    QCOMPARE(refused.at(0).at(2).toBool(), userAction);
}

QTEST_GUILESS_MAIN(tst_ServerSession)
#include "tst_serversession.moc"
