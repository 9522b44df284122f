#pragma once

#include <QObject>
#include <QString>

#include <optional>

// When the program's code may still call the server box.
//
// Code runs in runs: a run is the code of one event (a click, a timer, an
// answer) and everything it calls, boxes and blocking calls included. A run
// acts for a page (or for the program) and for the box of the generation it
// began in. Every JSON-RPC call goes through mayCall(), which refuses the
// calls of a stale run:
// - Another box found moves the generation on: a run begun before sends
//   nothing more, so a run of writes never ends half on one box and half on
//   another.
// - The code of a page that the program has closed (the settings lock
//   closing a locked page, another box found) sends nothing more; its delete
//   still sends its closing writes, to the box it was open on while that box
//   is connected.
// - What the user began on a page is the user's step (the program that
//   keeps the pages says what counts, and marks its runs with
//   Run::setUserAction()): when the user leaves the page, that step goes on
//   to its end on the page's box. The page's other code (its timers) sends
//   nothing more.
// - A link loss cuts the runs it fails: those with a call in flight, and one
//   whose call fails while the link is down. A cut run sends nothing more;
//   every other run (a question open during the loss, an answer that comes
//   from the same box) goes on, on the same box, once the link is back.
// A refused call is logged; a refused write of a user's step, or of a run
// that wrote before, is told (callRefused()) with what really stopped it.
//
// Runs exist only where the program opens them (Marovex opens one for every
// event); code outside any run is never refused. Main thread only.
class ServerSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int generation READ generation NOTIFY advanced)
public:
    // The generation of a run that acts for a page or window that has closed:
    // never the current one.
    static constexpr int closedOwner = -1;

    // What stopped a step: another box found, the settings lock closing its
    // page, its page closed otherwise, a link loss during one of its calls.
    enum class Cause
    {
        OtherServer,
        SettingsLock,
        PageClosed,
        LinkLost,
    };
    Q_ENUM(Cause)

    // Why a write that was sent (or meant to be) is not known to be stored.
    enum class NotStored
    {
        ErrorAnswer, // the box answered with an error
        HttpError, // an HTTP status other than 200 (0: the box was not reached)
        LinkDown, // not sent: the link to the box was down
        TimedOut, // no answer in time: the box may have stored it
        Unreadable, // an answer that could not be read: the box may have stored it
    };
    Q_ENUM(NotStored)

    // The delete of a page that was closed in that generation: its closing
    // writes (a change it had pending, a mode it leaves).
    struct ClosingWrites
    {
        int generation;
    };

    class Run
    {
    public:
        // A run that began now.
        Run();
        // A run that began in that generation; closedOwner for code of a
        // page that has gone.
        explicit Run(int generation);
        explicit Run(ClosingWrites closing);
        ~Run();
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;

        int generation() const { return m_generation; }
        // Unique among the runs of the process.
        quint64 id() const { return m_id; }
        // Its calls are refused.
        bool stale() const;
        // It acts for something closed, or began before another box was
        // found: what it would show belongs to a page or box that has gone.
        bool forGone() const;
        // What made it stale; PageClosed for a run that is not.
        Cause cause() const;
        // A link loss failed one of its calls.
        bool cut() const { return m_cut; }
        void setCut(bool cut) { m_cut = cut; }
        // Writes this run has sent (calls that only read are not counted);
        // a run that resumes an earlier one starts with its count.
        int writes() const { return m_writes; }
        void setWrites(int writes) { m_writes = writes; }
        // The run answers a user's click or key: a refusal is told.
        void setUserAction(bool user) { m_userAction = user; }
        bool userAction() const { return m_userAction; }

    private:
        friend class ServerSession;
        void enter();
        quint64 m_id;
        int m_generation;
        bool m_closing = false;
        bool m_cut = false;
        int m_callsInFlight = 0;
        int m_writes = 0;
        bool m_userAction = false;
        Run *m_outer = nullptr;
        bool m_counted = false;
    };

    // A blocking call of the innermost run, held while it waits for its
    // answer: a link loss meanwhile cuts the run.
    class Call
    {
    public:
        Call();
        ~Call();
        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;
        // The call failed: while the link is down, that cuts the run.
        void failed();

    private:
        Run *m_run;
    };

    static ServerSession *instance();
    static int generation();
    // Another server box was found: runs begun before are stale. The reason
    // goes to the log.
    static void otherServer(const QString &reason);
    // The configuration link to the box is up, or was lost: a loss cuts the
    // runs with a call in flight.
    static void setLinkUp(bool up);
    // Whether the code running now acts for a page that other code has
    // closed since its run began, and why it closed; none when it does not,
    // or when it is the user's own step that goes on after the user left
    // the page. The program that keeps the pages sets it.
    static void setClosedTest(std::optional<Cause> (*actsForClosed)());

    // The innermost run, or null outside any run.
    static const Run *currentRun();
    // False when the innermost run is stale: the call is refused, logged with
    // the client's and the method's name, and told (callRefused()) unless it
    // only reads.
    static bool mayCall(const char *method, const char *client = "ServerInterface");
    // A step of the innermost run that nothing refused but that is dropped
    // all the same (the answer to its request came after another box was
    // found, so what the answer would have led to is not done): told as a
    // refused call.
    static void dropped(const QString &method);
    // A step the user asked for (the answer to a question whose page the
    // program closed meanwhile) is not carried out: told as a refused call
    // of the user's.
    static void userStepDropped(const QString &step, Cause cause);
    // A write of the innermost run failed (what: the setting as the user
    // knows it): told (writeNotStored()) when the run answers a user's
    // action, else only logged.
    static void notStored(const QString &what, NotStored why, int httpStatus = 0);
    // True for a call that only reads ("get...", "find...", "list...").
    static bool onlyReads(const QString &method);

    // A box that tells the user what did not happen (an update not started,
    // settings not stored): shown whatever the server did meanwhile.
    static void markNotice(QObject *box);
    static bool isNotice(const QObject *box);

signals:
    void advanced(int generation);
    // A step of a stale run was refused or dropped; partial when the run had
    // written before, so that only a part of what it began reached a box;
    // userAction when the run answers a user's click or key; cause, what
    // stopped it.
    void callRefused(const QString &method, bool partial, bool userAction, ServerSession::Cause cause);
    // A write of a user's step is not stored, or not confirmed.
    void writeNotStored(const QString &what, ServerSession::NotStored why, int httpStatus);

private:
    ServerSession() = default;
};
