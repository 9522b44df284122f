#include "marovexapplication.h"

#include "blockingwait.h"
#include "menumanager.h"
#include "pageowners.h"
#include "serversession.h"

#include <QAbstractEventDispatcher>
#include <QChildEvent>
#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QQuickWidget>
#include <QStackedWidget>
#include <QThread>
#include <QWidget>

#include <optional>

namespace {

// The receivers of the events being delivered (or what code acts for),
// innermost first, with the event loops and blocking calls that ran when
// each began; main thread only. Whether the code is a user's step is its
// run's (ServerSession::Run::userAction()).
struct Delivery
{
    QObject *receiver = nullptr;
    const Delivery *outer = nullptr;
    int loops = 0;
    int waits = 0;
};
const Delivery *current = nullptr;

Delivery deliveryFor(QObject *receiver)
{
    return {receiver, current, QThread::currentThread()->loopLevel(), BlockingWait::count()};
}

// The event is sent by the code running now itself, not delivered by an
// event loop or a blocking call of that code (a timer, the network): that
// code waits meanwhile.
bool sentByCodeRunning()
{
    return current && current->loops == QThread::currentThread()->loopLevel()
        && current->waits == BlockingWait::count();
}

bool isUserAction(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::InputMethod: // the on-screen keyboard
        return true;
    default:
        return false;
    }
}

// Set off by a user's step (see the header).
bool setOffByUserStep()
{
    const ServerSession::Run *run = ServerSession::currentRun();
    return run && run->userAction() && sentByCodeRunning();
}

// The field loses the focus to code that takes its page from view (the
// program closing it, the status screen covering it at a lost link): what
// that ends is the user's edit (see the header).
bool endsUsersEdit(const QEvent *event)
{
    return event->type() == QEvent::FocusOut && sentByCodeRunning();
}

struct RestoreDelivery
{
    const Delivery *outer;
    ~RestoreDelivery() { current = outer; }
};

// What stops the code running now: the page, menu or window it acts for was
// closed by other code since its event began.
std::optional<ServerSession::Cause> actsForClosed()
{
    if (!current)
        return std::nullopt;
    const ServerSession::Run *run = ServerSession::currentRun();
    return PageOwners::whyStopped(current->receiver, run && run->userAction());
}

} // namespace

struct MarovexApplication::ActingFor::Scope
{
    Scope(QObject *owner, int generation, bool cut, bool userAction, int writes)
        : delivery(deliveryFor(owner))
        , run(generation)
    {
        run.setCut(cut);
        run.setUserAction(userAction);
        run.setWrites(writes);
        current = &delivery;
    }
    ~Scope() { current = delivery.outer; }

    Delivery delivery;
    ServerSession::Run run;
};

MarovexApplication::MarovexApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    ServerSession::setClosedTest(actsForClosed);
}

MarovexApplication::~MarovexApplication()
{
    ServerSession::setClosedTest(nullptr);
}

bool MarovexApplication::notify(QObject *receiver, QEvent *event)
{
    if (!receiver || !event || receiver->thread() != thread())
        return QApplication::notify(receiver, event);

    if (event->type() == QEvent::Show && receiver->isWidgetType()) {
        if (static_cast<QWidget *>(receiver)->isWindow())
            windowShown(static_cast<QWidget *>(receiver));
        // A QML document shown in a widget that was made outside the menu
        // manager: its items and timers belong to the widget all the same.
        if (auto *quick = qobject_cast<QQuickWidget *>(receiver))
            PageOwners::linkQuickWidget(quick);
    }

    // A timer that QTimer::singleShot starts is a child of the event
    // dispatcher: it belongs to the page of the code that started it, so
    // that what it runs later is refused once that page has gone.
    if (event->type() == QEvent::ChildAdded && current && receiver == QAbstractEventDispatcher::instance(thread())) {
        if (QObject *timer = static_cast<QChildEvent *>(event)->child())
            PageOwners::setDriver(timer, PageOwners::rootOf(current->receiver));
    }

    // An event inside another one's code (sent by it, or delivered by an
    // event loop it runs) is a run of its own: it began now. The code of
    // something closed sends nothing, but for the last words of what was
    // closed itself: what its delete sends (a change still pending, the mode
    // it leaves) goes out while the box is the one it was closed on.
    const bool userStep = isUserAction(event->type()) || setOffByUserStep() || endsUsersEdit(event);
    std::optional<ServerSession::Run> run;
    if (!PageOwners::isClosed(receiver))
        run.emplace();
    else if (const int closedIn = PageOwners::closedItselfIn(receiver);
             event->type() == QEvent::DeferredDelete && closedIn >= 0)
        run.emplace(ServerSession::ClosingWrites {closedIn});
    else
        run.emplace(ServerSession::closedOwner);
    run->setUserAction(userStep);
    const Delivery delivery = deliveryFor(receiver);
    current = &delivery;
    const RestoreDelivery restore {delivery.outer};
    return QApplication::notify(receiver, event);
}

MarovexApplication::Acting MarovexApplication::acting()
{
    Acting now;
    if (current) {
        now.owner = PageOwners::rootOf(current->receiver);
        now.hadOwner = !now.owner.isNull();
    }
    if (const ServerSession::Run *run = ServerSession::currentRun()) {
        now.generation = run->generation();
        now.cut = run->cut();
        now.userAction = run->userAction();
        now.writes = run->writes();
    } else {
        now.generation = ServerSession::generation();
    }
    return now;
}

MarovexApplication::ActingFor::ActingFor(QObject *owner)
{
    const ServerSession::Run *outer = ServerSession::currentRun();
    int generation = outer ? outer->generation() : ServerSession::generation();
    if (PageOwners::isClosed(owner))
        generation = ServerSession::closedOwner;
    m_scope = std::make_unique<Scope>(owner, generation, outer && outer->cut(), false, outer ? outer->writes() : 0);
}

MarovexApplication::ActingFor::ActingFor(const Acting &resumed)
{
    // Its calls are judged as those of an event of its page (the closed
    // test); a page that has been deleted since acts for nothing.
    const bool ownerDeleted = resumed.hadOwner && !resumed.owner;
    m_scope = std::make_unique<Scope>(resumed.owner.data(),
                                      ownerDeleted ? ServerSession::closedOwner : resumed.generation, resumed.cut,
                                      resumed.userAction, resumed.writes);
}

MarovexApplication::ActingFor::~ActingFor() = default;

void MarovexApplication::windowShown(QWidget *window)
{
    if (!window->parentWidget() && !PageOwners::hasOpener(window)) {
        // Opened by the code of the event being delivered; outside any event
        // (at start, by a test), the page shown opened it.
        QObject *opener = current ? current->receiver : nullptr;
        const QStackedWidget *stack = MenuManager::instance()->pageStack();
        if (!opener && stack && stack->currentIndex() > 0)
            opener = stack->currentWidget();
        // Never something inside the window itself (the window that holds
        // the pages is no window of a page).
        for (const QObject *o = opener; o; o = o->parent()) {
            if (o == window) {
                opener = nullptr;
                break;
            }
        }
        PageOwners::setOpener(window, opener);
    }
    auto *box = qobject_cast<QDialog *>(window);
    if (!box || ServerSession::isNotice(box))
        return;
    const ServerSession::Run *run = ServerSession::currentRun();
    if (!PageOwners::isClosed(window) && !(run && run->forGone()))
        return;
    // Later: a box's own event loop starts after it has been shown.
    qDebug().noquote() << "Marovex: a box of a page or server that has gone is not shown:"
                       << (box->windowTitle().isEmpty() ? QString::fromLatin1(box->metaObject()->className())
                                                        : box->windowTitle());
    QMetaObject::invokeMethod(box, &QDialog::reject, Qt::QueuedConnection);
}
