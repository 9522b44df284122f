#include "serversession.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// What happens while the code runs.
enum class Change
{
    OtherServer, // discovery finds another server box
    PageClosed, // the page the code acts for closes (the user, the lock)
    LinkLostInCall, // the link is lost while one of the run's calls waits
    LinkLostBetween, // the link is lost and back while the run waits on no call (a question)
    CallFailsLinkDown, // the run's call fails while the link is down
    CallGoesLinkDown, // the run's call is answered while the link is down
};

// Which code calls after it.
enum class Caller
{
    Page, // the run of a page's event that began before
    ClosingWrites, // the delete of the page, closed before the change
    BeganAfter, // a run that began after the change
};

// The page the code acts for has closed, as Marovex's application object
// would say: here, the lock closed it.
bool pageClosed = false;
std::optional<ServerSession::Cause> actsForClosed()
{
    return pageClosed ? std::optional(ServerSession::Cause::SettingsLock) : std::nullopt;
}

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Caller)

// Which code may still call the server after something changed, and what a
// refusal says.
class tst_ServerSession : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void callAfterChange_data();
    void callAfterChange();
    void refusalSaysWhatWasWritten_data();
    void refusalSaysWhatWasWritten();
};

void tst_ServerSession::init()
{
    pageClosed = false;
    ServerSession::setClosedTest(actsForClosed);
    ServerSession::setLinkUp(true);
}

void tst_ServerSession::cleanup()
{
    ServerSession::setClosedTest(nullptr);
    ServerSession::setLinkUp(true);
}

void tst_ServerSession::callAfterChange_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<Caller>("caller");
    QTest::addColumn<bool>("mayCall");
    QTest::addColumn<bool>("forGone"); // what it shows is rejected

    QTest::newRow("another server: the page's run") << Change::OtherServer << Caller::Page << false << true;
    QTest::newRow("another server: closing writes") << Change::OtherServer << Caller::ClosingWrites << false << true;
    QTest::newRow("another server: run begun after") << Change::OtherServer << Caller::BeganAfter << true << false;
    QTest::newRow("page closed: its run") << Change::PageClosed << Caller::Page << false << true;
    // Its box is still the one connected: its way out goes there.
    QTest::newRow("page closed: closing writes") << Change::PageClosed << Caller::ClosingWrites << true << false;
    QTest::newRow("link lost in a call: the run") << Change::LinkLostInCall << Caller::Page << false << false;
    QTest::newRow("link lost in a call: run begun after")
        << Change::LinkLostInCall << Caller::BeganAfter << true << false;
    QTest::newRow("link lost and back between calls: the run")
        << Change::LinkLostBetween << Caller::Page << true << false;
    QTest::newRow("link lost and back: closing writes")
        << Change::LinkLostBetween << Caller::ClosingWrites << true << false;
    QTest::newRow("call failed while the link is down: the run")
        << Change::CallFailsLinkDown << Caller::Page << false << false;
    QTest::newRow("call answered while the link is down: the run")
        << Change::CallGoesLinkDown << Caller::Page << true << false;
}

void tst_ServerSession::callAfterChange()
{
    QFETCH(Change, change);
    QFETCH(Caller, caller);
    QFETCH(bool, mayCall);
    QFETCH(bool, forGone);

    ServerSession::Run event; // the event the page's code runs in
    std::unique_ptr<ServerSession::Run> closing;
    if (caller == Caller::ClosingWrites)
        closing = std::make_unique<ServerSession::Run>(ServerSession::ClosingWrites {ServerSession::generation()});
    ServerSession::Run &run = closing ? *closing : event;
    QVERIFY(ServerSession::mayCall("getService"));

    switch (change) {
    case Change::OtherServer:
        ServerSession::otherServer(QStringLiteral("the case's change"));
        break;
    case Change::PageClosed:
        pageClosed = true;
        break;
    case Change::LinkLostInCall: {
        const ServerSession::Call waiting;
        ServerSession::setLinkUp(false);
        break;
    }
    case Change::LinkLostBetween:
        ServerSession::setLinkUp(false);
        break;
    case Change::CallFailsLinkDown:
    case Change::CallGoesLinkDown: {
        ServerSession::setLinkUp(false);
        ServerSession::Call call;
        if (change == Change::CallFailsLinkDown)
            call.failed();
        break;
    }
    }
    ServerSession::setLinkUp(true);

    QSignalSpy refused(ServerSession::instance(), &ServerSession::callRefused);
    std::unique_ptr<ServerSession::Run> after;
    if (caller == Caller::BeganAfter) {
        pageClosed = false; // a run of another page
        after = std::make_unique<ServerSession::Run>();
    }
    const ServerSession::Run &calling = after ? *after : run;
    QCOMPARE(ServerSession::mayCall("writeRuntimeData"), mayCall);
    QCOMPARE(refused.count(), mayCall ? 0 : 1);
    QCOMPARE(calling.forGone(), forGone);
    if (mayCall)
        return;
    // The refusal names what really stopped it.
    const ServerSession::Cause expected = change == Change::OtherServer ? ServerSession::Cause::OtherServer
        : change == Change::PageClosed                                  ? ServerSession::Cause::SettingsLock
                                                                        : ServerSession::Cause::LinkLost;
    QCOMPARE(refused.at(0).at(3).value<ServerSession::Cause>(), expected);
}

void tst_ServerSession::refusalSaysWhatWasWritten_data()
{
    QTest::addColumn<QStringList>("sentBefore");
    QTest::addColumn<bool>("userAction");
    QTest::addColumn<QString>("refusedCall");
    QTest::addColumn<bool>("told");
    QTest::addColumn<bool>("partial");

    const QString write = QStringLiteral("writeSensorCorrection");
    QTest::newRow("nothing sent, by itself") << QStringList() << false << write << true << false;
    QTest::newRow("nothing sent, a click") << QStringList() << true << write << true << false;
    QTest::newRow("only reads") << QStringList {"getSensorCorrection", "findValueByName", "listFiles"} << true
                                << write << true << false;
    QTest::newRow("a write") << QStringList {"writeSensorCorrection"} << false << write << true << true;
    QTest::newRow("a read, then a call that changes the box")
        << QStringList {"getPolarTables", "setActivePolarTable"} << true << write << true << true;
    // A read stores nothing: only logged, also after a write.
    QTest::newRow("a click's read") << QStringList() << true << QStringLiteral("getSensorCorrection") << false
                                    << false;
    QTest::newRow("a read after a write") << QStringList {"writeSensorCorrection"} << true
                                          << QStringLiteral("findValueByName") << false << false;
}

void tst_ServerSession::refusalSaysWhatWasWritten()
{
    QFETCH(QStringList, sentBefore);
    QFETCH(bool, userAction);
    QFETCH(QString, refusedCall);
    QFETCH(bool, told);
    QFETCH(bool, partial);

    ServerSession::Run run;
    run.setUserAction(userAction);
    for (const QString &method : qAsConst(sentBefore))
        QVERIFY(ServerSession::mayCall(method.toUtf8().constData()));
    ServerSession::otherServer(QStringLiteral("the case's change"));

    QSignalSpy refused(ServerSession::instance(), &ServerSession::callRefused);
    QVERIFY(!ServerSession::mayCall(refusedCall.toUtf8().constData()));
    QCOMPARE(refused.count(), told ? 1 : 0);
    if (!told)
        return;
    QCOMPARE(refused.at(0).at(0).toString(), refusedCall);
    QCOMPARE(refused.at(0).at(1).toBool(), partial);
    QCOMPARE(refused.at(0).at(2).toBool(), userAction);
}

QTEST_GUILESS_MAIN(tst_ServerSession)
#include "tst_serversession.moc"
