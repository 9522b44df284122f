#pragma once

#include <QApplication>
#include <QPointer>

#include <memory>

// Marovex's application object. Every event runs as a run of the server
// session (ServerSession::Run): one that began now, or, for an event of a
// page, menu or window that has closed, one whose calls are refused (the
// delete of a closed page excepted: its closing writes go to the box it was
// open on while that is the box connected). A call is also refused once
// other code closes the page of the event that runs it, but for the user's
// own step once the user has left its page. A window shown by an event's
// code belongs to the receiver of that event, and a timer started by it
// (QTimer::singleShot) to the page of that receiver; a box shown by code
// that acts for something closed, or that began before another server box
// was found, is not left for the user: it is rejected, since what it would
// report or ask belongs to a page or server that has gone. A notice that
// tells what did not happen (ServerSession::markNotice) is always shown.
//
// The user's step, the one place that says it: the code of a user's input
// event (a click, a key, a touch, the on-screen keyboard), the events that
// this code sends itself while it runs (the field that loses its focus as
// the user's click takes the page away, and the edit that this ends; not an
// event that an event loop or a blocking call of that code delivers, such
// as a timer or a network answer), and the answers it waits for
// (LocateServer). Its run says so (ServerSession::Run::userAction()). Once
// the user has left its page, it goes on to its end on the page's box, and
// only what it would show is skipped; the program's closing (another box
// found, the settings lock) stops it (PageOwners::whyStopped()). A field
// that loses its focus to the program's code (the program closing its page,
// the status screen covering it at a lost link) ends the user's edit as
// well: its run counts as the user's, so that what it writes is told when
// it is refused or not stored; the program's close stops it as it stops
// every step of the user's, so once the program has closed the page nothing
// of it is written. A refused call of a user's step is told.
class MarovexApplication : public QApplication
{
    Q_OBJECT
public:
    MarovexApplication(int &argc, char **argv);
    ~MarovexApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // What the code running now acts for, kept by a step that finishes
    // later (an answer to a request): the page it lies on, the generation
    // its run began in, whether a link loss cut it, whether a user's action
    // began it, what it wrote.
    struct Acting
    {
        QPointer<QObject> owner; // the page, menu or window (PageOwners::rootOf)
        bool hadOwner = false;
        int generation = 0;
        bool cut = false;
        bool userAction = false;
        int writes = 0;
        quint64 step = 0; // the user's step that holds the page (LocateServer::beginStep())
    };
    static Acting acting();

    // Code that runs for something else than the receiver of the event
    // being delivered: a page being built runs for its own widget, an answer
    // runs for the page that asked. Held on the stack around that code: its
    // calls are checked, and its windows belong, as those of the owner's own
    // events.
    class ActingFor
    {
    public:
        // For the owner, in the run of now (its generations and writes go
        // on). What a page does as it is made is not the user's step: a read
        // of it that is refused is only logged.
        explicit ActingFor(QObject *owner);
        // Resumes what acting() returned: its calls are judged as those of
        // an event of its page, so they are refused when the program closed
        // that page or the server changed since.
        explicit ActingFor(const Acting &resumed);
        ~ActingFor();
        ActingFor(const ActingFor &) = delete;
        ActingFor &operator=(const ActingFor &) = delete;

    private:
        struct Scope;
        std::unique_ptr<Scope> m_scope;
    };

private:
    void windowShown(QWidget *window);
};

// Kept by QML as well (LocateServer::beginStep()).
Q_DECLARE_METATYPE(MarovexApplication::Acting)
