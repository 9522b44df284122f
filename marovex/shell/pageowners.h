#pragma once

class QObject;
class QQuickWidget;

// What Marovex's code belongs to: a page, menu, element menu or pop-up, or a
// window (a wizard, the PIN set-up, a racing window, a box) that the code of
// one of them opened. When the menu manager closes one of them it is marked
// closed; everything below it, and every window it opened, then belongs to
// something closed: its events run for a page that has gone, its calls to
// the server are refused, and its windows close with it.
class PageOwners
{
public:
    // Marks a page, menu, element menu or pop-up that the program closed, in
    // the box generation of now, and closes the windows (not the boxes
    // waiting for an answer) that belong to it.
    static void markClosed(QObject *object);
    // The object itself, its owner (the one that opened or made it, else its
    // parent), or one further up, was closed.
    static bool isClosed(const QObject *object);
    // The box generation in which the object's closed owner was closed; -1
    // when it is not closed.
    static int closedIn(const QObject *object);

    // The object whose code opened the window, or made an object that the
    // event loop drives on its behalf (a timer); it belongs to that one
    // rather than to its parent.
    static void setOpener(QObject *window, QObject *opener);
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
    static void closeWindowsOfClosed();
};
