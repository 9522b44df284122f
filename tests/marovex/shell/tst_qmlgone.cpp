#include "blockingwait.h"
#include "ftpclient.h"
#include "logcapture.h"
#include "marovexapplication.h"
#include "qmlserverwatch.h"
#include "quickitems.h"
#include "systemservice.h"
#include "twoboxes.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QQmlContext>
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

} // namespace

Q_DECLARE_METATYPE(Sender)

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
// calls are: what a page closed while held sends, and the settings restore
// that ends after its upload. Nothing reaches either box, and the user is told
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

void tst_QmlGone::backupRestore_data()
{
    QTest::addColumn<Trigger>("trigger");

    QTest::newRow("restored") << Trigger::None;
    QTest::newRow("link lost and back during the upload") << Trigger::Reconnect;
    // Held as while a blocking call runs: the page is closed, not deleted,
    // when its upload ends.
    QTest::newRow("another server during the upload") << Trigger::OtherServer;
}

// Backup's restore: the user's yes uploads the settings, and the box is
// asked to take them once the upload has ended. The server changed during
// the upload: it is not asked, neither box takes anything, the page says
// that the restore failed and the user is told.
void tst_QmlGone::backupRestore()
{
    QFETCH(Trigger, trigger);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("settings.tar.gz"));
    {
        QFile out(file);
        const QByteArray archive = m_sim.get<QByteArray>([](ServerBoxSim &sim) { return sim.system()->archive(); });
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(archive) == archive.size());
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
    WebApiWatch webApi;
    QVERIFY(webApi.start(widget->engine()));
    QTRY_COMPARE_WITH_TIMEOUT(webApi.pending(), 0, 10000);
    const auto status = [&root] { return root ? root->property("status").toString() : QStringLiteral("<gone>"); };

    // The upload crawls until the case lets it go.
    QVERIFY(throttleFtp(100));
    m_boxes.clearCalls();
    LogCapture log;
    QVERIFY(QMetaObject::invokeMethod(root, "restoreFrom", Q_ARG(QVariant, QUrl::fromLocalFile(file).toString())));
    clickPopupButton(widget, QStringLiteral("restoreYes"));
    QCOMPARE(status(), QStringLiteral("Restore running"));

    std::optional<BlockingWait::Scope> hold;
    if (trigger == Trigger::OtherServer)
        hold.emplace();
    QVERIFY(m_boxes.fire(trigger, &window));
    QCOMPARE(uploaded.count(), 0); // the upload ends after the change
    QVERIFY(throttleFtp(0));
    QVERIFY(uploaded.count() == 1 || uploaded.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(status() != QLatin1String("Restore running"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(webApi.pending(), 0, 10000);

    const QString method = QStringLiteral("systemRestore");
    if (trigger == Trigger::None) {
        QCOMPARE(calls(m_sim, method).size(), 1);
        QCOMPARE(status(), QStringLiteral("Settings restored"));
        QCoreApplication::processEvents();
        QVERIFY(!TwoBoxes::refusalNotice(window));
        return;
    }
    QCOMPARE(calls(m_sim, method), QStringList());
    QCOMPARE(calls(m_other, method), QStringList());
    QVERIFY(log.contains(notSent.arg(method)));
    QCOMPARE(status(), QStringLiteral("Restore failed: the server did not take the settings, or it changed meanwhile"));
    QTRY_VERIFY(TwoBoxes::refusalNotice(window));
    QVERIFY(TwoBoxes::refusalNotice(window)->text().startsWith(QLatin1String("Nothing was stored")));
    if (trigger == Trigger::OtherServer) {
        hold.reset();
        QTRY_VERIFY(!root);
    } else {
        QVERIFY(root);
    }
}

MAROVEX_TEST_MAIN(tst_QmlGone)
#include "tst_qmlgone.moc"
