#include "blockingwait.h"
#include "bsfactor.h"
#include "buttonmmlist.h"
#include "childwidget.h"
#include "configlinkservice.h"
#include "configmanager.h"
#include "discoveryservice.h"
#include "distancerun.h"
#include "elementmenu.h"
#include "globalstate.h"
#include "httpservice.h"
#include "jsonrpcservice.h"
#include "manualcalibrationclock.h"
#include "marovex.h"
#include "marovexoptions.h"
#include "menumanager.h"
#include "mhuoffsetwizard.h"
#include "networkinfo.h"
#include "pinsetup.h"
#include "rpcdispatcher.h"
#include "playlistwidget.h"
#include "qthttpclient.h"
#include "sensorpages.h"
#include "serverinterface.h"
#include "serverports.h"
#include "serversession.h"
#include "setuppages.h"
#include "shownbox.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "twoboxes.h"
#include "videomenu.h"

#include <jsonrpccxx/common.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

enum class Trigger
{
    OtherServer, // discovery finds another server: every page closes
    LockAtReconnect, // another station set the PIN; the link drops and comes back: locked pages close
    Reconnect, // the link drops and comes back: the pages stay
};

enum class Place
{
    NetworkingRecording, // the "networking" page's question, on the slot's stack with the page as parent
    ButtonsResetAlarms, // the "buttons" page's questions, the same shape through QMessageBox::question
    ButtonsResetModes,
    DistanceRunEnd, // a parentless box, after which the run's slot went on with the page
    MhuWizardStored, // a wizard's box
    PictureMenuDialog, // an element menu's dialog (parentless)
    PlaylistDialog, // the playlist editor's dialog; the editor is deleted by its video menu
    ValueMenuColour, // an element menu's colour dialog, with the menu as parent
    DisplayListPinSetup, // the display list's PIN set-up dialog
};

// Waits for the case's box. Once it is open, the trigger closes the page
// inside the box's event loop (as the network does), what was deleted later
// is processed as that loop would, and then the box is answered. Any other
// box (an update offer) is closed at once; the program's notice of what was
// not done is left for the case to read.
class UnderTheBox : public QObject
{
public:
    using Match = std::function<bool(QWidget *)>;
    using Step = std::function<bool()>; // true once the page has been closed
    using Answer = std::function<void(QWidget *)>;

    UnderTheBox(Match match, Step trigger, Answer answer)
        : m_match(std::move(match))
        , m_trigger(std::move(trigger))
        , m_answer(std::move(answer))
    {
        connect(&m_poll, &QTimer::timeout, this, &UnderTheBox::look);
        m_poll.start(5);
    }

    bool closedUnderBox = false;
    bool answered = false;

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        for (int i = m_seen.size() - 1; i >= 0; --i) {
            if (!m_seen.at(i) || !m_seen.at(i)->isVisible())
                m_seen.remove(i);
        }
        if (!modal || m_seen.contains(modal) || ServerSession::isNotice(modal) || !shownBox(modal))
            return;
        m_seen << modal;
        const QPointer<QWidget> box(modal);
        if (m_taken || !m_match(modal)) {
            QMetaObject::invokeMethod(
                this,
                [box] {
                    if (auto *dialog = qobject_cast<QDialog *>(box.data()))
                        dialog->reject();
                    else if (box)
                        box->close();
                },
                Qt::QueuedConnection);
            return;
        }
        m_taken = true;
        QMetaObject::invokeMethod(
            this,
            [this, box] {
                closedUnderBox = m_trigger();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                if (box) {
                    m_answer(box);
                    answered = true;
                }
            },
            Qt::QueuedConnection);
    }

    Match m_match;
    Step m_trigger;
    Answer m_answer;
    QTimer m_poll;
    QVector<QPointer<QWidget>> m_seen;
    bool m_taken = false;
};

UnderTheBox::Match messageBox(const QString &title)
{
    return [title](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        return box && box->windowTitle() == title;
    };
}

UnderTheBox::Answer clickButton(QMessageBox::StandardButton which)
{
    return [which](QWidget *w) { qobject_cast<QMessageBox *>(w)->button(which)->click(); };
}

// The media dialog of the picture menu and the playlist editor.
bool isMediaDialog(QWidget *w)
{
    return qobject_cast<QDialog *>(w) && w->findChild<QLineEdit *>(QStringLiteral("location"));
}

void applyMedia(QWidget *w)
{
    w->findChild<QLineEdit *>(QStringLiteral("location"))->setText(QStringLiteral("harbour.png"));
    emit w->findChild<QPushButton *>(QStringLiteral("Apply"))->pressed();
}

QWidget *pageWidget(QStackedWidget *stack)
{
    auto *area = qobject_cast<QScrollArea *>(stack->currentWidget());
    return area ? area->widget() : nullptr;
}

enum class Wait
{
    Http, // a JSON-RPC call over HTTP, waiting in its own event loop
    ConfigLink, // a call over the configuration link, waiting for the response
};

// Code of a page (a child of the page) that makes one blocking server call,
// from the event loop as a slot would, and then goes on with its page.
// Whatever the network delivers while the call waits runs `during`.
class PageCall : public QObject
{
    Q_OBJECT
public:
    using Call = std::function<void()>;

    PageCall(QWidget *page, Call call, std::function<void()> during)
        : QObject(page)
        , m_label(new QLabel(page))
        , m_call(std::move(call))
        , m_during(std::move(during))
    {
    }

    bool duringCall = false; // `during` ran while the call waited

    void run()
    {
        QTimer::singleShot(0, this, [this] {
            duringCall = m_calling;
            m_during();
        });
        m_calling = true;
        m_call();
        m_calling = false;
        m_label->setText(QStringLiteral("answered")); // the page's own widget, after the call
        emit finished();
    }

signals:
    void finished();

private:
    QLabel *m_label;
    Call m_call;
    std::function<void()> m_during;
    bool m_calling = false;
};

} // namespace

Q_DECLARE_METATYPE(Trigger)
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Wait)

// Marovex's pages closed by the program while their own modal box is open:
// another server found, or the settings lock coming on at a reconnect. Both
// come from the network, inside the box's event loop. Whatever the box, the
// program neither frees what the waiting code still uses nor lets that code
// go on with a page that has gone, and stays usable.
class tst_PageQuestions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void closedUnderQuestion_data();
    void closedUnderQuestion();
    void closedUnderBlockingCall_data();
    void closedUnderBlockingCall();

private:
    Marovex::Options options() const;
    void setService(SimThread &sim, const char *name, const nlohmann::json &value);
    QStringList calls(SimThread &sim, const QStringList &methods);
    void clearCalls();
    UnderTheBox::Step fireStep(Trigger trigger, Marovex *shown);

    TwoBoxes m_boxes {TestAddress::PageQuestionsBox, TestAddress::PageQuestionsClient,
                      TestAddress::PageQuestionsOtherBox};
    SimThread &m_sim = m_boxes.sim();
    SimThread &m_other = m_boxes.other();
    const QHostAddress m_box = m_boxes.box();
    const QHostAddress m_otherBox = m_boxes.otherBox();
};

void tst_PageQuestions::initTestCase()
{
    QVERIFY(m_boxes.start(QStringLiteral("tst_pagequestions")));
    registerSetupPages();
    registerSensorPages();
    buttonMMList::registerPage();
}

void tst_PageQuestions::init()
{
    m_boxes.reset();
}

void tst_PageQuestions::cleanup()
{
    m_boxes.closeClients();
}

void tst_PageQuestions::cleanupTestCase()
{
    GlobalState::instance()->reset();
    MenuManager::instance()->reset();
}

Marovex::Options tst_PageQuestions::options() const
{
    return m_boxes.options();
}

void tst_PageQuestions::setService(SimThread &sim, const char *name, const nlohmann::json &value)
{
    const std::string key = name;
    sim.run([key, value](ServerBoxSim &box) { box.rpc()->config()["services"][key] = value; });
}

QStringList tst_PageQuestions::calls(SimThread &sim, const QStringList &methods)
{
    return m_boxes.calls(sim, methods);
}

void tst_PageQuestions::clearCalls()
{
    m_boxes.clearCalls();
}

// The trigger as it comes from the network; true once the program is up
// again (on the other server, or locked) and the page has been closed. The
// wait stays open while the program comes up again.
UnderTheBox::Step tst_PageQuestions::fireStep(Trigger trigger, Marovex *shown)
{
    return [this, shown, trigger] {
        clearCalls();
        switch (trigger) {
        case Trigger::OtherServer:
            return m_boxes.moveToOtherBox(shown);
        case Trigger::LockAtReconnect:
            return m_boxes.lockAtReconnect(shown);
        case Trigger::Reconnect:
            return m_boxes.reconnect(shown);
        }
        return false;
    };
}

void tst_PageQuestions::closedUnderQuestion_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<bool>("pageGoes");
    QTest::addColumn<bool>("yes"); // the user's answer asks for the step (Yes, Apply, OK)

    const struct
    {
        const char *name;
        Place place;
        bool locked; // the lock closes the page
    } places[] = {
        {"networking: raw data log question", Place::NetworkingRecording, true},
        {"buttons: reset alarms question", Place::ButtonsResetAlarms, true},
        {"buttons: reset modes question", Place::ButtonsResetModes, true},
        {"distance run: log error box", Place::DistanceRunEnd, true},
        {"MHU wizard: stored box, held until answered", Place::MhuWizardStored, true},
        {"picture menu: media dialog", Place::PictureMenuDialog, false},
        {"playlist editor: media dialog", Place::PlaylistDialog, false},
        {"value menu: colour dialog", Place::ValueMenuColour, false},
        {"display list: PIN set-up", Place::DisplayListPinSetup, true},
    };
    for (const auto &place : places) {
        QTest::addRow("%s, another server", place.name) << place.place << Trigger::OtherServer << true << true;
        QTest::addRow("%s, lock at reconnect", place.name)
            << place.place << Trigger::LockAtReconnect << place.locked << true;
        // The same box: the answer is carried out as without the blip.
        if (place.place != Place::DistanceRunEnd && place.place != Place::MhuWizardStored)
            QTest::addRow("%s, link lost and back", place.name) << place.place << Trigger::Reconnect << false << true;
    }
    // A No asked for nothing: there is nothing to tell.
    QTest::newRow("networking: raw data log question answered No, another server")
        << Place::NetworkingRecording << Trigger::OtherServer << true << false;
}

void tst_PageQuestions::closedUnderQuestion()
{
    QFETCH(Place, place);
    QFETCH(Trigger, trigger);
    QFETCH(bool, pageGoes);
    QFETCH(bool, yes);

    Marovex window(options());
    feedWiredNetwork(window);
    QTRY_COMPARE_WITH_TIMEOUT(window.currentIndex(), int(Marovex::ApplicationIndex), 10000);
    QVERIFY(GlobalState::instance()->pin().isEmpty());
    MenuManager *menus = MenuManager::instance();
    QStackedWidget *stack = menus->pageStack();
    QVERIFY(stack);
    ManualCalibrationClock clock; // the runs and wizards count on it alone

    // The page, and the step that opens its box and waits there.
    std::function<void()> ask;
    UnderTheBox::Match match;
    UnderTheBox::Answer answer;
    // What the page's code would do once its box is answered, had it gone on
    // with its page: the calls it would write, or what it would do on the
    // page (empty while it did nothing).
    QStringList forbidden;
    std::function<QString()> wentOn;
    const auto container = [menus, stack](const QString &type, const QVariantMap &settings) {
        auto *page = new QWidget(stack);
        auto *menu = new ElementMenu(type, 4, 1, 7, settings, page);
        menu->resize(400, 700);
        menus->pushPage(page, QString());
        return menu;
    };
    switch (place) {
    case Place::NetworkingRecording: {
        menus->pushPage(QStringLiteral("networking"));
        auto *box = child<QCheckBox>(pageWidget(stack), "checkBox_Recording");
        QVERIFY(box && box->isEnabled() && !box->isChecked());
        ask = [box] { box->click(); };
        match = messageBox(QStringLiteral("Delete recorded data"));
        answer = clickButton(yes ? QMessageBox::Yes : QMessageBox::No);
        forbidden = QStringList {QStringLiteral("writeService")};
        break;
    }
    case Place::ButtonsResetAlarms:
    case Place::ButtonsResetModes: {
        menus->pushPage(QStringLiteral("buttons"));
        const bool alarms = place == Place::ButtonsResetAlarms;
        auto *button = child<QPushButton>(pageWidget(stack), alarms ? "resetButton" : "modeButton");
        QVERIFY(button);
        ask = [button] { button->click(); };
        match = messageBox(alarms ? QStringLiteral("Reset alarms") : QStringLiteral("Reset modes"));
        answer = clickButton(QMessageBox::Yes);
        forbidden = QStringList {QStringLiteral("resetValueAlarm"), QStringLiteral("writeRuntimeData")};
        break;
    }
    case Place::DistanceRunEnd: {
        menus->pushPage(QStringLiteral("boatspeed"));
        auto *factor = new BSFactor(51, 52, stack);
        menus->pushPage(factor, QString());
        QPushButton *start = factor->distanceRun()->startButton();
        start->click(); // Start Run 1
        QCOMPARE(start->text(), QStringLiteral("End Run 1"));
        ask = [start] { start->click(); }; // at once: no distance logged
        match = messageBox(QStringLiteral("Error"));
        answer = clickButton(QMessageBox::Cancel);
        // It writes nothing after this box: it would start the run over. Looked
        // at once the box's code has returned, before the page (held until
        // then) is deleted.
        const QPointer<DistanceRun> run(factor->distanceRun());
        wentOn = [run] {
            if (!run)
                return QStringLiteral("deleted before its code had returned");
            return run->state() == 0 ? QStringLiteral("started the run over") : QString();
        };
        break;
    }
    case Place::MhuWizardStored: {
        menus->pushPage(QStringLiteral("wind"));
        auto *wizard = new MHUOffsetWizard(1, stack);
        menus->pushPage(wizard, QString());
        auto *startStop = child<QPushButton>(wizard, "startStopButton");
        for (double awa : {33.0, -27.0}) {
            startStop->click();
            wizard->newValueReceived(awa);
            startStop->click();
        }
        QCOMPARE(wizard->offset(), -3.0);
        auto *accept = child<QPushButton>(wizard, "acceptButton");
        ask = [accept] { accept->click(); };
        match = messageBox(QStringLiteral("Calibration Offset"));
        answer = [](QWidget *w) { qobject_cast<QMessageBox *>(w)->buttons().first()->click(); };
        // It writes before it asks, and nothing follows its box: the row is
        // about the wizard outliving its box and being deleted after it.
        const QPointer<MHUOffsetWizard> held(wizard);
        wentOn = [held] { return held ? QString() : QStringLiteral("deleted before its code had returned"); };
        break;
    }
    case Place::PictureMenuDialog: {
        ElementMenu *menu = container(QStringLiteral("Picture"),
                                      {{QStringLiteral("Element"), QStringLiteral("Picture")},
                                       {QStringLiteral("Picture"), QStringList {QStringLiteral("Boat Image")}}});
        auto *change = child<QPushButton>(menu, "Change");
        ask = [change] { change->click(); };
        match = isMediaDialog;
        answer = applyMedia;
        forbidden = QStringList {QStringLiteral("writeElementConfig")};
        break;
    }
    case Place::PlaylistDialog: {
        ElementMenu *menu = container(QStringLiteral("Video"),
                                      {{QStringLiteral("Element"), QStringLiteral("Video")},
                                       {QStringLiteral("Video"), QStringList {QStringLiteral("a.mp4")}}});
        child<QPushButton>(menu, "Edit Playlist")->click();
        VideoMenu *video = menu->findChild<VideoMenu *>();
        QVERIFY(video && video->playlistWindow());
        auto *edit = child<QPushButton>(video->playlistWindow(), "E");
        ask = [edit] { edit->click(); };
        match = isMediaDialog;
        answer = applyMedia;
        forbidden = QStringList {QStringLiteral("writeElementConfig")};
        break;
    }
    case Place::ValueMenuColour: {
        ElementMenu *menu = container(QStringLiteral("Value"), {{QStringLiteral("Element"), QStringLiteral("Value")},
                                                                {QStringLiteral("ValueID"), 103},
                                                                {QStringLiteral("Color"), QStringLiteral("white")}});
        auto *change = child<QPushButton>(menu, "Change Color");
        ask = [change] { change->click(); };
        match = [](QWidget *w) { return qobject_cast<QColorDialog *>(w) != nullptr; };
        answer = [](QWidget *w) {
            auto *dialog = qobject_cast<QColorDialog *>(w);
            dialog->setCurrentColor(Qt::red);
            dialog->accept();
        };
        forbidden = QStringList {QStringLiteral("writeValueConfig")};
        break;
    }
    case Place::DisplayListPinSetup: {
        menus->pushPage(QStringLiteral("system"));
        auto *list = qobject_cast<buttonMMList *>(pageWidget(stack));
        QVERIFY(list);
        ask = [list] { QMetaObject::invokeMethod(list, "openPINSetup", Qt::DirectConnection); };
        match = [](QWidget *w) { return qobject_cast<PINSetup *>(w) != nullptr; };
        // "SET PIN" with a PIN of this station's own, then closed.
        answer = [](QWidget *w) {
            child<QLineEdit>(w, "pinEdit")->setText(QStringLiteral("1234"));
            // Clicked as a user does, through the application.
            QTest::mouseClick(child<QPushButton>(w, "setButton"), Qt::LeftButton);
            qobject_cast<QDialog *>(w)->reject();
        };
        forbidden = QStringList {QStringLiteral("writeService")};
        // The user's step that opened it is not cut by a blip to the same
        // box that came while it waited on no call.
        if (trigger == Trigger::Reconnect) {
            wentOn = [] {
                const ServerSession::Run *run = ServerSession::currentRun();
                return run && run->stale() ? QStringLiteral("the step that opened it was cut") : QString();
            };
        }
        break;
    }
    }
    QVERIFY(ask);
    const QPointer<QWidget> page(stack->currentWidget());
    QVERIFY(page && stack->indexOf(page) > 0);
    const QStringList namesBefore = menus->pageNames();

    // The trigger, as it comes from the network while the box is open.
    UnderTheBox script(match, fireStep(trigger, &window), answer);
    // Delivered to the page as an event, as a user's click is: the page's
    // code runs as the program runs it.
    bool asked = false;
    QString done; // looked at once the box's code has returned
    QMetaObject::invokeMethod(
        page.data(),
        [&] {
            ask();
            done = wentOn ? wentOn() : QString();
            asked = true;
        },
        Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(asked, 60000);
    QVERIFY(script.closedUnderBox);
    QVERIFY(script.answered);

    // Nothing the box asked for was carried out on a page that has gone.
    QCoreApplication::processEvents();
    SimThread &now = trigger == Trigger::OtherServer ? m_other : m_sim;
    if (trigger == Trigger::OtherServer) {
        QCOMPARE(ConfigManager::serverAddress(), m_otherBox);
        QCOMPARE(calls(m_sim, forbidden), QStringList());
    } else if (trigger == Trigger::LockAtReconnect) {
        QCOMPARE(GlobalState::instance()->pin(), QStringLiteral("4711"));
    }
    QCOMPARE(window.currentIndex(), int(Marovex::ApplicationIndex));
    ServerInterface::callServer("getValueGroups", {}); // every write sent before has arrived
    if (pageGoes) {
        if (!forbidden.isEmpty())
            QCOMPARE(calls(now, forbidden), QStringList());
        QCOMPARE(done, QString());
        QTRY_VERIFY(!page);
        QCOMPARE(stack->currentWidget(), window.dashboard());
        QVERIFY(menus->pageNames().isEmpty());
        if (forbidden.isEmpty() || !yes) {
            // Its answer asked for nothing: nothing to tell.
            QCoreApplication::processEvents();
            QVERIFY(!TwoBoxes::refusalNotice(window));
        } else {
            // The answer asked for a step that was not carried out: the
            // user is told, and why.
            QTRY_VERIFY(TwoBoxes::refusalNotice(window));
            const QString notice = TwoBoxes::refusalNotice(window)->text();
            QVERIFY2(notice.startsWith(QLatin1String("Nothing was stored")), qPrintable(notice));
            QVERIFY2(notice.contains(trigger == Trigger::OtherServer ? QLatin1String("another server box was found")
                                                                      : QLatin1String("the settings lock closed")),
                     qPrintable(notice));
        }
    } else {
        // The lock does not guard the page, or the link came back to the
        // same box: the answer is carried out, and nothing says otherwise.
        QVERIFY(page);
        QCOMPARE(stack->currentWidget(), page.data());
        QCOMPARE(menus->pageNames(), namesBefore);
        QVERIFY(!forbidden.isEmpty());
        QVERIFY(!calls(now, forbidden).isEmpty());
        QCOMPARE(done, QString());
        QCoreApplication::processEvents();
        QVERIFY(!TwoBoxes::refusalNotice(window));
    }
    QCOMPARE(menus->modalGuards(), 0);

    // The program is usable: a page opens and closes again.
    menus->pushPage(QStringLiteral("networking"));
    QVERIFY(qobject_cast<QWidget *>(pageWidget(stack)));
    menus->closeAll();
    QCOMPARE(stack->currentWidget(), window.dashboard());
}

void tst_PageQuestions::closedUnderBlockingCall_data()
{
    QTest::addColumn<Wait>("wait");
    QTest::addColumn<Trigger>("trigger");

    QTest::newRow("HTTP call, another server") << Wait::Http << Trigger::OtherServer;
    QTest::newRow("HTTP call, lock at reconnect") << Wait::Http << Trigger::LockAtReconnect;
    QTest::newRow("link call, another server") << Wait::ConfigLink << Trigger::OtherServer;
    QTest::newRow("link call, lock") << Wait::ConfigLink << Trigger::LockAtReconnect;
}

// The same closes while a page's code waits in a blocking server call rather
// than a box: the page stays alive until the call has returned into it, then
// goes, and the program stays usable.
void tst_PageQuestions::closedUnderBlockingCall()
{
    QFETCH(Wait, wait);
    QFETCH(Trigger, trigger);

    Marovex::Options windowOptions = options();
    windowOptions.link.responseGapMs = 800; // a link call without an answer gives up soon
    Marovex window(windowOptions);
    feedWiredNetwork(window);
    QTRY_COMPARE_WITH_TIMEOUT(window.currentIndex(), int(Marovex::ApplicationIndex), 10000);
    MenuManager *menus = MenuManager::instance();
    QStackedWidget *stack = menus->pageStack();
    QVERIFY(stack);
    menus->pushPage(QStringLiteral("networking"));
    const QPointer<QWidget> page(stack->currentWidget());
    QVERIFY(page && stack->indexOf(page) > 0);

    QtHttpClient http(QByteArray("http://") + m_box.toString().toLatin1() + ':'
                      + QByteArray::number(TestServerBox::HttpPort) + "/api/");
    http.setTimeout(30000);
    PageCall::Call call;
    std::function<void()> during;
    bool closed = false;
    if (wait == Wait::Http) {
        // The box holds its answer until the program is up again.
        call = [this, &http] {
            m_sim.run([](ServerBoxSim &box) { box.rpc()->setHoldHttpAnswers(true); });
            try {
                http.Send(R"({"jsonrpc":"2.0","method":"getValueGroups","id":1})");
            } catch (const jsonrpccxx::JsonRpcException &) {
            }
        };
        const UnderTheBox::Step fire = fireStep(trigger, &window);
        during = [this, fire, &closed] {
            closed = fire();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            m_sim.run([](ServerBoxSim &box) {
                box.rpc()->setHoldHttpAnswers(false);
                box.http()->releaseHeld();
            });
        };
    } else {
        // The box withholds the response; the link is busy with the call, so
        // the other server's set-up, or the PIN read at a reconnect, is what
        // arrives during the wait.
        call = [this] {
            // Set just before the call, so that no keep-alive check takes the held answer.
            ConfigLinkService::Fault hold;
            hold.kind = ConfigLinkService::Fault::Hold;
            m_sim.run([hold](ServerBoxSim &box) { box.configLink()->setFault(hold); });
            ServerInterface::callServer("getValueGroups", {});
        };
        const QHostAddress other = m_otherBox;
        during = [this, trigger, other, &window, &closed] {
            if (trigger == Trigger::OtherServer) {
                emit window.discovery()->serverChanged(other);
            } else {
                setService(m_sim, "PIN", "4711");
                GlobalState::instance()->setPin(QStringLiteral("4711"));
            }
            closed = MenuManager::instance()->pageNames().isEmpty();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            m_sim.run([](ServerBoxSim &box) { box.configLink()->setFault({}); });
        };
    }

    auto *code = new PageCall(page, call, during);
    QSignalSpy finished(code, &PageCall::finished);
    QTimer::singleShot(0, code, &PageCall::run);
    QVERIFY(finished.wait(30000));
    QVERIFY(code->duringCall);
    QVERIFY(closed);
    QCOMPARE(BlockingWait::count(), 0);

    // The page has gone, and the program is up on the other server or locked.
    QTRY_VERIFY(!page);
    QCOMPARE(stack->currentWidget(), window.dashboard());
    QVERIFY(menus->pageNames().isEmpty());
    if (trigger == Trigger::OtherServer)
        QTRY_COMPARE_WITH_TIMEOUT(ConfigManager::serverAddress(), m_otherBox, 10000);
    else
        QCOMPARE(GlobalState::instance()->pin(), QStringLiteral("4711"));
    QTRY_COMPARE_WITH_TIMEOUT(window.currentIndex(), int(Marovex::ApplicationIndex), 10000);

    // The program is usable: a call is answered, a page opens and closes again.
    bool answered = false;
    ServerInterface::callServer("getValueGroups", {}, &answered);
    QVERIFY(answered);
    menus->pushPage(QStringLiteral("networking"));
    QVERIFY(qobject_cast<QWidget *>(pageWidget(stack)));
    menus->closeAll();
    QCOMPARE(stack->currentWidget(), window.dashboard());
}

MAROVEX_TEST_MAIN(tst_PageQuestions)
#include "tst_pagequestions.moc"
