#include "pageowners.h"

#include "menumanager.h"
#include "serversession.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QWidget>

namespace {

// Main thread only; entries leave with their objects. The value is the
// box generation the object was closed in.
QHash<const QObject *, int> &closedObjects()
{
    static QHash<const QObject *, int> objects;
    return objects;
}

QHash<const QObject *, QPointer<QObject>> &openers()
{
    static QHash<const QObject *, QPointer<QObject>> links;
    return links;
}

// The object's owner one step up: whoever opened or made it, else its
// parent. (Only links and parents: events reach objects whose destructor
// runs, so nothing here may ask an object for more than its parent.)
QObject *ownerOf(const QObject *object)
{
    const auto link = openers().constFind(object);
    if (link != openers().constEnd())
        return link->data();
    return object->parent();
}

} // namespace

void PageOwners::markClosed(QObject *object)
{
    if (!object || closedObjects().contains(object))
        return;
    closedObjects().insert(object, ServerSession::boxGeneration());
    QObject::connect(object, &QObject::destroyed, [object] { closedObjects().remove(object); });
    closeWindowsOfClosed();
}

bool PageOwners::isClosed(const QObject *object)
{
    return closedIn(object) >= 0;
}

int PageOwners::closedIn(const QObject *object)
{
    const QHash<const QObject *, int> &closed = closedObjects();
    if (closed.isEmpty())
        return -1;
    // Bounded: opener links could, in principle, form a loop.
    int steps = 0;
    for (const QObject *o = object; o && steps < 256; o = ownerOf(o), ++steps) {
        const auto found = closed.constFind(o);
        if (found != closed.constEnd())
            return *found;
    }
    return -1;
}

void PageOwners::setOpener(QObject *window, QObject *opener)
{
    if (!window || !opener || window == opener || openers().contains(window))
        return;
    openers().insert(window, opener);
    QObject::connect(window, &QObject::destroyed, [window] { openers().remove(window); });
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
        const int generation = closedIn(window);
        if (generation < 0)
            continue;
        // Closed in its own right: it stays closed once the page that opened
        // it has been deleted, which takes the opener link with it.
        if (!closedObjects().contains(window)) {
            closedObjects().insert(window, generation);
            QObject::connect(window, &QObject::destroyed, [window] { closedObjects().remove(window); });
        }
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
