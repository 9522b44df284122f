#include "blockingwait.h"
#include "ftpclient.h"
#include "logcapture.h"
#include "marovexapplication.h"
#include "qmlserverwatch.h"
#include "quickitems.h"
#include "racingpages.h"
#include "startinstrument.h"
#include "systemservice.h"
#include "twoboxes.h"
#include "value.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

namespace {

using Trigger = TwoBoxes::Trigger;

enum class Sender
{
    OwnCode, // the page's own code, once its box has been answered
    Timer, // a QML timer of the page
};

enum class Receiver
{
    RacingScene, // the racing page's scene, a QML document in a widget of its own
    RacingCell, // the face of one of its value cells, made by the element
    PageWidget, // a document in a widget that the page's code made and showed
};

const QString notSent = QStringLiteral("WebAPI: %1 not sent: the page or server it was meant for has gone");

QMessageBox *shownPageBox()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(window);
        if (box && box->isVisible() && box->objectName() == QLatin1String("pageBox"))
            return box;
    }
    return nullptr;
}

// A timer of the document the item lies in, as if declared in it: every
// tick asks WebAPI to write a value's name. It starts when "running" is set.
QObject *addWritingTimer(QQmlEngine *engine, QQuickItem *item)
{
    QQmlComponent component(engine);
    component.setData("import QtQuick 2.15\nimport \"qrc:/\"\n"
                      "Timer {\n"
                      "  property int ticks: 0\n"
                      "  interval: 10; repeat: true\n"
                      "  onTriggered: {\n"
                      "    ticks += 1\n"
                      "    WebAPI.request(\"writeValueConfig\", {\"valueID\": 103, \"name\": \"Name\", \"value\": \"Tick\"})\n"
                      "  }\n"
                      "}",
                      QUrl(QStringLiteral("file:///writingtimer.qml")));
    QQmlContext *context = engine->contextForObject(item);
    QObject *timer = component.beginCreate(context ? context : engine->rootContext());
    if (!timer) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    timer->setParent(item);
    component.completeCreate();
    return timer;
}

} // namespace

Q_DECLARE_METATYPE(Sender)
Q_DECLARE_METATYPE(Receiver)

// The box the held page's own code waits in, held as the program's pages
// hold theirs (MenuManager::ModalGuard); the test answers it as a user.
class PageBox : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE bool ask(const QString &question)
    {
        const MenuManager::ModalGuard guard(qobject_cast<QWidget *>(MarovexApplication::acting().owner.data()));
        QMessageBox box(QMessageBox::Question, QStringLiteral("Held page"), question,
                        QMessageBox::Yes | QMessageBox::No);
        box.setObjectName(QStringLiteral("pageBox"));
        return box.exec() == QMessageBox::Yes;
    }
};

// The QML code of a page or server that has gone, checked as a C++ page's
// calls are: what a page closed while held sends, what a receiver of the
// page that is no item of its document runs, and the settings restore that
// ends after its upload. Nothing reaches either box, and the user is told
// of a step the user asked for.
class tst_QmlGone : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void heldPageCode_data();
    void heldPageCode();
    void closedPageReceivers_data();
    void closedPageReceivers();
    void backupRestore_data();
    void backupRestore();

private:
    QStringList calls(SimThread &sim, const QString &method) { return m_boxes.calls(sim, {method}); }
    bool throttleFtp(int bytesPerSecond)
    {
        return m_sim.get<bool>([bytesPerSecond](ServerBoxSim &sim) { return sim.ftp()->setThrottle(bytesPerSecond); });
    }

    TwoBoxes m_boxes {TestAddress::QmlGoneBox, TestAddress::QmlGoneClient, TestAddress::QmlGoneOtherBox};
    SimThread &m_sim = m_boxes.sim();
    SimThread &m_other = m_boxes.other();
    PageBox m_pageBox;
};

void tst_QmlGone::initTestCase()
{
    QVERIFY(m_boxes.start(QStringLiteral("tst_qmlgone"), true));
    registerRacingPages();
}

void tst_QmlGone::init()
{
    m_boxes.reset();
}

void tst_QmlGone::cleanup()
{
    m_boxes.closeClients();
}

void tst_QmlGone::cleanupTestCase()
{
    GlobalState::instance()->reset();
    MenuManager::instance()->reset();
}

void tst_QmlGone::heldPageCode_data()
{
    QTest::addColumn<Sender>("sender");
    QTest::addColumn<Trigger>("trigger");

    QTest::newRow("own code, answered") << Sender::OwnCode << Trigger::None;
    QTest::newRow("own code, another server") << Sender::OwnCode << Trigger::OtherServer;
    QTest::newRow("own code, link lost and back locked") << Sender::OwnCode << Trigger::LockAtReconnect;
    QTest::newRow("timer, running") << Sender::Timer << Trigger::None;
    QTest::newRow("timer, another server") << Sender::Timer << Trigger::OtherServer;
    // The timer writes after the link is back, in the generation of now:
    // only the page that the lock closed stops it.
    QTest::newRow("timer, link lost and back locked") << Sender::Timer << Trigger::LockAtReconnect;
}

// A QML page closed while its own box holds it: the code of the user's
// click that opened the box goes on once the box is answered, and the
// page's timer goes on ticking; what they send reaches neither box. The
// user is told of the click's write; the timer's is only logged.
void tst_QmlGone::heldPageCode()
{
    QFETCH(Sender, sender);
    QFETCH(Trigger, trigger);

    Marovex window(m_boxes.options(false));
    QVERIFY(TwoBoxes::comeUp(window));
    MenuManager *menus = MenuManager::instance();
    menus->engine()->rootContext()->setContextProperty(QStringLiteral("pageBox"), &m_pageBox);
    menus->setBaseUrl(QUrl::fromLocalFile(QStringLiteral(TEST_QML_DIR "/")).toString());
    menus->pushPage(QStringLiteral("calibration/HeldPage.qml"));
    menus->setBaseUrl(QStringLiteral("qrc:/"));
    auto *widget = qobject_cast<QQuickWidget *>(TwoBoxes::pageShown());
    QVERIFY(widget && widget->rootObject());
    const QPointer<QQuickItem> root = widget->rootObject();
    const QPointer<QWidget> page(menus->pageStack()->currentWidget());
    WebApiWatch webApi;
    QVERIFY(webApi.start(widget->engine()));
    QTRY_COMPARE_WITH_TIMEOUT(webApi.pending(), 0, 10000);
    m_boxes.clearCalls();

    // Once the box shows (inside its event loop): the trigger, the timer's
    // ticks, the user's answer.
    LogCapture log;
    bool done = false;
    bool up = false;
    bool held = false;
    bool ticked = sender != Sender::Timer;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        QMessageBox *box = shownPageBox();
        if (!box)
            return;
        poll.stop();
        up = m_boxes.fire(trigger, &window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the page goes as soon as it may
        held = page && root;
        if (sender == Sender::Timer && root) {
            root->setProperty("ticking", true);
            ticked = QTest::qWaitFor([&root] { return root && root->property("ticks").toInt() >= 3; }, 5000);
            if (root)
                root->setProperty("ticking", false);
        }
        QTest::mouseClick(box->button(sender == Sender::OwnCode ? QMessageBox::Yes : QMessageBox::No),
                          Qt::LeftButton);
        done = true;
    });
    poll.start();
    clickQuickItem(widget, findQuickItem(widget, QStringLiteral("askThenWrite")));
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QVERIFY(up);
    QVERIFY(held);
    QVERIFY(ticked);

    QTRY_COMPARE_WITH_TIMEOUT(webApi.pending(), 0, 10000);
    const QString method = QStringLiteral("writeValueConfig");
    const QStringList written = calls(m_sim, method);
    const QString value = sender == Sender::OwnCode ? QStringLiteral("\"value\":\"Asked\"")
                                                    : QStringLiteral("\"value\":\"Tick\"");
    if (trigger == Trigger::None) {
        QVERIFY(!written.isEmpty());
        for (const QString &call : written)
            QVERIFY2(call.contains(value), qPrintable(call));
        QCOMPARE(calls(m_other, method), QStringList());
        QCoreApplication::processEvents();
        QVERIFY(!TwoBoxes::refusalNotice(window));
        return;
    }
    QCOMPARE(written, QStringList());
    QCOMPARE(calls(m_other, method), QStringList());
    QVERIFY(log.contains(notSent.arg(method)));
    if (sender == Sender::OwnCode) {
        QTRY_VERIFY(TwoBoxes::refusalNotice(window));
        QVERIFY(TwoBoxes::refusalNotice(window)->text().startsWith(QLatin1String("Nothing was stored")));
    } else {
        // Code that runs by itself is only logged.
        QCoreApplication::processEvents();
        QVERIFY(!TwoBoxes::refusalNotice(window));
    }
    // Its box answered, the page goes.
    QTRY_VERIFY(!page);
}

void tst_QmlGone::closedPageReceivers_data()
{
    QTest::addColumn<Receiver>("receiver");
    QTest::addColumn<bool>("closed");

    QTest::newRow("racing scene, page open") << Receiver::RacingScene << false;
    QTest::newRow("racing scene, page closed") << Receiver::RacingScene << true;
    QTest::newRow("racing value cell, page open") << Receiver::RacingCell << false;
    QTest::newRow("racing value cell, page closed") << Receiver::RacingCell << true;
    QTest::newRow("widget of the page's own, page open") << Receiver::PageWidget << false;
    QTest::newRow("widget of the page's own, page closed") << Receiver::PageWidget << true;
}

// QML code that the menu manager did not make for a page: the racing page's
// scene (a QQuickWidget of the page's own), the faces its elements make, and
// a document that code of the page shows in a widget it made (as the next
// page's code may). A timer there belongs to the page: once the page has
// closed (while a blocking call holds it), what it sends reaches no box.
void tst_QmlGone::closedPageReceivers()
{
    QFETCH(Receiver, receiver);
    QFETCH(bool, closed);

    Marovex window(m_boxes.options(false));
    QVERIFY(TwoBoxes::comeUp(window));
    MenuManager *menus = MenuManager::instance();
    menus->pushPage(QStringLiteral("racing"));
    auto *racing = qobject_cast<StartInstrument *>(TwoBoxes::pageShown());
    QVERIFY(racing && racing->rootObject());
    QQuickWidget *view = racing;
    QQuickItem *item = racing->rootObject();
    if (receiver == Receiver::RacingCell) {
        Value *cell = racing->cell(StartInstrument::CellIds[0]);
        QVERIFY(cell && cell->item());
        item = cell->item();
    } else if (receiver == Receiver::PageWidget) {
        view = new QQuickWidget(racing);
        view->setSource(QUrl(QStringLiteral("qrc:/QML/instrument.qml")));
        view->show();
        item = view->rootObject();
        QVERIFY(item);
    }
    const QPointer<QObject> timer = addWritingTimer(view->engine(), item);
    QVERIFY(timer);
    WebApiWatch webApi;
    QVERIFY(webApi.start(view->engine()));
    QTRY_VERIFY(webApi.connected());
    const QPointer<QWidget> page(menus->pageStack()->currentWidget());
    m_boxes.clearCalls();

    LogCapture log;
    std::optional<BlockingWait::Scope> hold;
    if (closed) {
        // The user goes home while a blocking call runs: the page is closed,
        // not yet deleted.
        hold.emplace();
        menus->closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(page && timer);
    }
    timer->setProperty("running", true);
    QTRY_VERIFY(timer->property("ticks").toInt() >= 3);
    timer->setProperty("running", false);
    QTRY_COMPARE(webApi.pending(), 0);

    const QString method = QStringLiteral("writeValueConfig");
    if (!closed) {
        QVERIFY(!calls(m_sim, method).isEmpty());
        return;
    }
    QCOMPARE(calls(m_sim, method), QStringList());
    QCOMPARE(calls(m_other, method), QStringList());
    QVERIFY(log.contains(notSent.arg(method)));
    hold.reset();
    QTRY_VERIFY(!page);
}

void tst_QmlGone::backupRestore_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<bool>("leave"); // the user goes back during the upload
    QTest::addColumn<bool>("cut"); // the box cuts the upload half-way

    QTest::newRow("restored") << Trigger::None << false << false;
    // The user's yes goes on to its end once the user has left the page.
    QTest::newRow("page left during the upload: restored") << Trigger::None << true << false;
    // Its end is the failed upload: the page it held goes.
    QTest::newRow("page left during the upload, upload cut") << Trigger::None << true << true;
    // The same box: the restore goes on as without the blip.
    QTest::newRow("link lost and back during the upload: restored") << Trigger::Reconnect << false << false;
    // Held as while a blocking call runs: the page is closed, not deleted,
    // when its upload ends.
    QTest::newRow("another server during the upload") << Trigger::OtherServer << false << false;
}

// Backup's restore: the user's yes uploads the settings, and the box is
// asked to take them once the upload has ended, also when the link to it
// was lost and came back meanwhile. Another server found during the upload:
// no box is asked, neither takes anything, the page says that the restore
// failed and the user is told.
void tst_QmlGone::backupRestore()
{
    QFETCH(Trigger, trigger);
    QFETCH(bool, leave);
    QFETCH(bool, cut);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("settings.tar.gz"));
    qint64 size = 0;
    {
        QFile out(file);
        const QByteArray archive = m_sim.get<QByteArray>([](ServerBoxSim &sim) { return sim.system()->archive(); });
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(archive) == archive.size());
        size = archive.size();
    }

    Marovex window(m_boxes.options(false));
    QVERIFY(TwoBoxes::comeUp(window));
    MenuManager *menus = MenuManager::instance();
    menus->pushPage(QStringLiteral("Backup.qml"));
    auto *widget = qobject_cast<QQuickWidget *>(TwoBoxes::pageShown());
    QVERIFY(widget && widget->rootObject());
    const QPointer<QQuickItem> root = widget->rootObject();
    auto *ftp = root->findChild<FtpClient *>();
    QVERIFY(ftp);
    QSignalSpy uploaded(ftp, &FtpClient::uploadOk);
    QSignalSpy uploadFailed(ftp, &FtpClient::uploadFail);
    WebApiWatch webApi;
    QVERIFY(webApi.start(widget->engine()));
    QTRY_COMPARE_WITH_TIMEOUT(webApi.pending(), 0, 10000);
    const auto status = [&root] { return root ? root->property("status").toString() : QStringLiteral("<gone>"); };

    // The upload crawls until the case lets it go.
    QVERIFY(throttleFtp(100));
    if (cut) {
        QVERIFY(size > 2000);
        QVERIFY(m_sim.get<bool>([size](ServerBoxSim &sim) { return sim.ftp()->setStoreCutAfter(size / 2); }));
    }
    m_boxes.clearCalls();
    LogCapture log;
    QVERIFY(QMetaObject::invokeMethod(root, "restoreFrom", Q_ARG(QVariant, QUrl::fromLocalFile(file).toString())));
    clickPopupButton(widget, QStringLiteral("restoreYes"));
    QCOMPARE(status(), QStringLiteral("Restore running"));

    std::optional<BlockingWait::Scope> hold;
    if (trigger == Trigger::OtherServer)
        hold.emplace();
    if (leave)
        QVERIFY(TwoBoxes::clickBack(window));
    QVERIFY(m_boxes.fire(trigger, &window));
    QCOMPARE(uploaded.count() + uploadFailed.count(), 0); // the upload ends after the change
    QVERIFY(throttleFtp(0));
    QSignalSpy &ended = cut ? uploadFailed : uploaded;
    QVERIFY(ended.count() == 1 || ended.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(status() != QLatin1String("Restore running"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(webApi.pending(), 0, 10000);

    const QString method = QStringLiteral("systemRestore");
    if (cut) {
        // Nothing to take: neither box is asked, and the page the user left,
        // its step ended, goes. (Nothing to tell: the upload failed.)
        QCOMPARE(calls(m_sim, method), QStringList());
        QCOMPARE(calls(m_other, method), QStringList());
        QVERIFY(!TwoBoxes::refusalNotice(window));
        QTRY_VERIFY(!root);
        return;
    }
    if (trigger != Trigger::OtherServer) {
        QCOMPARE(calls(m_sim, method).size(), 1);
        QCoreApplication::processEvents();
        QVERIFY(!TwoBoxes::refusalNotice(window));
        if (leave) {
            // Its step ended, the page goes.
            QTRY_VERIFY(!root);
            return;
        }
        QCOMPARE(status(), QStringLiteral("Settings restored"));
        return;
    }
    QCOMPARE(calls(m_sim, method), QStringList());
    QCOMPARE(calls(m_other, method), QStringList());
    QVERIFY(log.contains(notSent.arg(method)));
    QCOMPARE(status(), QStringLiteral("Restore failed: the server did not take the settings, or it changed meanwhile"));
    QTRY_VERIFY(TwoBoxes::refusalNotice(window));
    QVERIFY(TwoBoxes::refusalNotice(window)->text().startsWith(QLatin1String("Nothing was stored")));
    hold.reset();
    QTRY_VERIFY(!root);
}

MAROVEX_TEST_MAIN(tst_QmlGone)
#include "tst_qmlgone.moc"
