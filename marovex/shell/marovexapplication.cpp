#include "marovexapplication.h"

#include "menumanager.h"
#include "pageowners.h"
#include "serversession.h"

#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QStackedWidget>
#include <QWidget>

namespace {

// The receivers of the events being delivered, innermost first; main thread
// only.
struct Delivery
{
    QObject *receiver = nullptr;
    const Delivery *outer = nullptr;
};
const Delivery *current = nullptr;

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
        return true;
    default:
        return false;
    }
}

} // namespace

MarovexApplication::MarovexApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool MarovexApplication::notify(QObject *receiver, QEvent *event)
{
    if (!receiver || !event || receiver->thread() != thread())
        return QApplication::notify(receiver, event);

    if (event->type() == QEvent::Show && receiver->isWidgetType()
        && static_cast<QWidget *>(receiver)->isWindow())
        windowShown(static_cast<QWidget *>(receiver));

    // An event inside another one's code (sent by it, or delivered by an
    // event loop it runs) is a run of its own: it began now. The code of
    // something closed sends nothing, but for its last words: what its
    // delete sends (a change still pending) goes out while the server is the
    // one it was closed on.
    int generation = ServerSession::generation();
    if (const int closedIn = PageOwners::closedIn(receiver); closedIn >= 0)
        generation = event->type() == QEvent::DeferredDelete ? closedIn : ServerSession::closedOwner;
    ServerSession::Run run(generation);
    run.setUserAction(isUserAction(event->type()));
    const Delivery delivery {receiver, current};
    current = &delivery;
    struct Restore
    {
        const Delivery *outer;
        ~Restore() { current = outer; }
    } restore {delivery.outer};
    return QApplication::notify(receiver, event);
}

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
    if (!box || !(ServerSession::currentRunStale() || PageOwners::isClosed(window)))
        return;
    // Later: a box's own event loop starts after it has been shown.
    qDebug().noquote() << "Marovex: a box of a page or server that has gone is not shown:"
                       << (box->windowTitle().isEmpty() ? QString::fromLatin1(box->metaObject()->className())
                                                        : box->windowTitle());
    QMetaObject::invokeMethod(box, &QDialog::reject, Qt::QueuedConnection);
}
