#include "pageowners.h"

#include "configmanager.h"
#include "globalstate.h"
#include "menumanager.h"
#include "serversession.h"
#include "updatechecker.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QWidget>

namespace {

// A closed object: the generation it was closed in, and the run that
// closed it.
struct Closed
{
    int generation;
    quint64 closer;
    ServerSession::Cause cause = ServerSession::Cause::PageClosed;
};

// Main thread only; entries leave with their objects.
QHash<const QObject *, Closed> &closedObjects()
{
    static QHash<const QObject *, Closed> objects;
    return objects;
}

quint64 runningNow()
{
    const ServerSession::Run *run = ServerSession::currentRun();
    return run ? run->id() : 0;
}

struct Link
{
    QPointer<QObject> owner;
    bool endsWithOwner; // a timer: it belongs to something closed once its page has been deleted
};

QHash<const QObject *, Link> &openers()
{
    static QHash<const QObject *, Link> links;
    return links;
}

// How many timers' links lead to a page that has been deleted: while there
// are none and nothing is closed, every object is open (the common case,
// asked for every event).
int deletedOwnerLinks = 0;

// The object's owner one step up: whoever opened or made it, else its
// parent; deleted is set when the one that opened or made it has been
// deleted. (Only links and parents: events reach objects whose destructor
// runs, so nothing here may ask an object for more than its parent.)
QObject *ownerOf(const QObject *object, bool *deleted = nullptr)
{
    const auto link = openers().constFind(object);
    if (link != openers().constEnd()) {
        if (deleted && link->endsWithOwner && link->owner.isNull())
            *deleted = true;
        return link->owner.data();
    }
    return object->parent();
}

void insertClosed(QObject *object, Closed closed)
{
    closedObjects().insert(object, closed);
    QObject::connect(object, &QObject::destroyed, [object] { closedObjects().remove(object); });
}

// The closed entry of the object or of an owner up its chain; with a
// generation of PageOwners::ownerDeleted when it belonged to an owner that
// has been deleted, PageOwners::open when nothing is closed.
Closed closedEntry(const QObject *object)
{
    const QHash<const QObject *, Closed> &closed = closedObjects();
    if (closed.isEmpty() && deletedOwnerLinks == 0)
        return {PageOwners::open, 0};
    // Bounded: opener links could, in principle, form a loop.
    int steps = 0;
    bool deleted = false;
    for (const QObject *o = object; o && steps < 256; o = ownerOf(o, &deleted), ++steps) {
        const auto found = closed.constFind(o);
        if (found != closed.constEnd())
            return *found;
    }
    return {deleted ? PageOwners::ownerDeleted : PageOwners::open, 0};
}

} // namespace

void PageOwners::markClosed(QObject *object, ServerSession::Cause cause)
{
    if (!object)
        return;
    if (const auto found = closedObjects().find(object); found != closedObjects().end()) {
        // The user left it and its steps still run: the program closes it
        // now, and they stop.
        if (found->cause == ServerSession::Cause::PageClosed && cause != ServerSession::Cause::PageClosed) {
            found->cause = cause;
            found->closer = runningNow();
        }
        return;
    }
    insertClosed(object, {ServerSession::generation(), runningNow(), cause});
    cutFromProgram(object);
    closeWindowsOfClosed();
}

bool PageOwners::isClosed(const QObject *object)
{
    return closedIn(object) != open;
}

int PageOwners::closedIn(const QObject *object)
{
    return closedEntry(object).generation;
}

std::optional<ServerSession::Cause> PageOwners::whyClosedByOther(const QObject *object)
{
    const Closed closed = closedEntry(object);
    if (closed.generation != open && (closed.closer == 0 || closed.closer != runningNow()))
        return closed.cause;
    return std::nullopt;
}

std::optional<ServerSession::Cause> PageOwners::whyStopped(const QObject *object, bool userStep)
{
    const std::optional<ServerSession::Cause> closed = whyClosedByOther(object);
    if (userStep && closed == ServerSession::Cause::PageClosed)
        return std::nullopt;
    return closed;
}

int PageOwners::closedItselfIn(const QObject *object)
{
    const auto found = closedObjects().constFind(object);
    return found == closedObjects().constEnd() ? open : found->generation;
}

void PageOwners::setOpener(QObject *window, QObject *opener)
{
    link(window, opener, false);
}

void PageOwners::setDriver(QObject *timer, QObject *page)
{
    link(timer, page, true);
}

void PageOwners::link(QObject *object, QObject *owner, bool endsWithOwner)
{
    if (!object || !owner || object == owner || openers().contains(object))
        return;
    openers().insert(object, {owner, endsWithOwner});
    if (endsWithOwner)
        QObject::connect(owner, &QObject::destroyed, object, [] { ++deletedOwnerLinks; });
    QObject::connect(object, &QObject::destroyed, [object] {
        const auto found = openers().find(object);
        if (found == openers().end())
            return;
        if (found->endsWithOwner && found->owner.isNull())
            --deletedOwnerLinks;
        openers().erase(found);
    });
}

bool PageOwners::hasOpener(const QObject *window)
{
    return openers().contains(window);
}

QObject *PageOwners::rootOf(QObject *object)
{
    const QStackedWidget *stack = MenuManager::instance()->pageStack();
    QObject *root = object;
    int steps = 0;
    for (QObject *o = object; o && steps < 256; o = ownerOf(o), ++steps) {
        root = o;
        if (stack && o->parent() == stack)
            break;
    }
    return root;
}

void PageOwners::linkQuickWidget(QQuickWidget *widget)
{
    // Once: its window's link stands for the whole.
    if (!widget || !widget->quickWindow() || hasOpener(widget->quickWindow()))
        return;
    setOpener(widget->quickWindow(), widget);
    // The document's root item has no parent object: it belongs to the
    // widget, and with it everything declared in the document.
    const auto linkRoot = [widget] {
        if (QQuickItem *root = widget->rootObject())
            setOpener(root, widget);
    };
    QObject::connect(widget, &QQuickWidget::statusChanged, widget, linkRoot);
    linkRoot();
}

void PageOwners::closeWindowsOfClosed()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isHidden())
            continue;
        const Closed closed = closedEntry(window);
        if (closed.generation == open)
            continue;
        // Closed in its own right.
        if (!closedObjects().contains(window))
            insertClosed(window, closed);
        // A box waiting for its answer stays: the code that opened it holds
        // the page until it is answered and then leaves it alone. Its
        // clicks are refused.
        if (window->isModal() && qobject_cast<QDialog *>(window))
            continue;
        qDebug().noquote() << "Marovex: a window of a closed page closes:"
                           << (window->windowTitle().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                               : window->windowTitle());
        window->close();
    }
}

void PageOwners::cutFromProgram(QObject *object)
{
    // What the program's objects signal would otherwise run the closed
    // page's slots as the sender's code, which acts for no page.
    const UpdateChecker *checker = MenuManager::instance()->updateChecker();
    const QObject *senders[] = {GlobalState::instance(), ConfigManager::instance(), MenuManager::instance(),
                                ServerSession::instance(), checker};
    QObjectList tree = object->findChildren<QObject *>();
    tree.prepend(object);
    // A QML document's objects hang below its root item, which only a link
    // ties to the widget.
    if (auto *quick = qobject_cast<QQuickWidget *>(object); quick && quick->rootObject()) {
        tree.append(quick->rootObject());
        tree.append(quick->rootObject()->findChildren<QObject *>());
    }
    for (QObject *o : qAsConst(tree)) {
        for (const QObject *sender : senders) {
            if (sender)
                QObject::disconnect(sender, nullptr, o, nullptr);
        }
        // A QML Connections element that listens to the program's objects.
        if (o->inherits("QQmlConnections"))
            o->setProperty("enabled", false);
    }
}
