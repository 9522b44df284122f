#pragma once

#include "serversession.h"

#include <optional>

class QObject;
class QQuickWidget;

// What Marovex's code belongs to: a page, menu, element menu or pop-up, or a
// window (a wizard, the PIN set-up, a racing window, a box) that the code of
// one of them opened. When the menu manager closes one of them it is marked
// closed, with what closed it; everything below it, every window it opened
// and every timer its code started then belongs to something closed: its
// events run for a page that has gone, its calls to the server are refused
// (but for the user's own steps of a page the user left: MarovexApplication
// says which those are), its windows close with it, and it hears the program's signals no more. A timer of a page
// that has been deleted belongs to something closed as well.
class PageOwners
{
public:
    // Not closed (closedIn()).
    static constexpr int open = -1;
    // A timer of a page that has been deleted: nothing of it is sent.
    static constexpr int ownerDeleted = -2;

    // Marks a page, menu, element menu or pop-up that was closed, in the
    // generation of now and for that cause (PageClosed: the user left it),
    // closes the windows (not the boxes waiting for an answer) that belong
    // to it, and cuts it off from the program's signals. A page the user
    // left whose steps still run takes the program's cause when the program
    // would close it now (the lock, another box).
    static void markClosed(QObject *object, ServerSession::Cause cause = ServerSession::Cause::PageClosed);
    // The object itself, its owner (the one that opened or made it, else its
    // parent), or one further up, was closed; or it is a timer of a page
    // that has been deleted.
    static bool isClosed(const QObject *object);
    // The generation in which the object's closed owner was closed,
    // ownerDeleted for a timer whose page has been deleted, open when it is
    // not closed.
    static int closedIn(const QObject *object);
    // Why the object was closed by other code than the code running now;
    // none while it is open, and none when the code running now closed it
    // (a step that closes its own page, the user going back, goes on with
    // what follows).
    static std::optional<ServerSession::Cause> whyClosedByOther(const QObject *object);
    // What stops the code of the object, a step of the user's or not: why
    // it was closed by other code, but none for the user's own step on a
    // page the user left (closed as PageClosed).
    static std::optional<ServerSession::Cause> whyStopped(const QObject *object, bool userStep);
    // The generation in which the object itself was marked closed, else
    // open: its delete sends its closing writes.
    static int closedItselfIn(const QObject *object);

    // The object whose code opened the window, or made an object on its
    // behalf; it belongs to that one rather than to its parent.
    static void setOpener(QObject *window, QObject *opener);
    // The page whose code started a timer that the event loop drives
    // (QTimer::singleShot): the timer belongs to the page, and to something
    // closed once the page has been deleted, whatever its context.
    static void setDriver(QObject *timer, QObject *page);
    static bool hasOpener(const QObject *window);
    // What the object belongs to as a whole: the page, menu or pop-up it lies
    // on (the child of the page stack), else the topmost owner. It lives as
    // long as the page, so code that resumes later for the object asks it
    // whether the page has closed.
    static QObject *rootOf(QObject *object);
    // A QML document's window and root item belong to the widget that shows
    // it; call before its source is set. Marovex's application object links
    // a widget that nobody linked when it is shown.
    static void linkQuickWidget(QQuickWidget *widget);

private:
    static void link(QObject *object, QObject *owner, bool endsWithOwner);
    static void closeWindowsOfClosed();
    static void cutFromProgram(QObject *object);
};
