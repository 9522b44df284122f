#pragma once

#include <QObject>
#include <QString>

// Which server the program's code acts for. The generation counts the
// changes after which code that began earlier no longer acts for the server
// in front of the user: another server box found, the settings lock coming on,
// the configuration link lost. The box generation counts only the first of
// them: code of the same box generation still talks to the box it began on.
// A run is the code of one event (a click, a timer, an answer) and everything
// it calls, boxes and blocking calls included; it records the generations it
// began in. Every JSON-RPC call goes through mayCall(): while the innermost
// run is stale (the generation moved on since it began, or it runs for a page
// that has closed), the call is refused, logged, and the caller sees a
// failure, so a run of writes never ends half on one box and half on another.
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

    // What moved the generation on.
    enum class Change {
        OtherServer, // discovery found another server box
        SettingsLock, // the settings lock came on
        LinkLost, // the configuration link to the box was lost
    };

    // The delete of a page that was closed in the box generation: what it
    // still sends on its way out (a change it had pending, a mode it leaves)
    // goes to the box while that is the box it was open on, whatever else
    // changed meanwhile.
    struct ClosingWrites
    {
        int box;
    };

    class Run
    {
    public:
        // A run that began now.
        Run();
        // A run that began in those generations; closedOwner for code of a
        // page that has gone.
        explicit Run(int generation, int box);
        explicit Run(ClosingWrites closing);
        ~Run();
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;

        int generation() const { return m_generation; }
        int box() const { return m_box; }
        // Its calls are refused.
        bool stale() const;
        // It acts for something closed, or began before another box was
        // found: what it would show belongs to a page or server that has gone.
        bool forAnotherBox() const;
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
        int m_generation;
        int m_box;
        bool m_closing = false;
        int m_writes = 0;
        bool m_userAction = false;
        Run *m_outer = nullptr;
        bool m_counted = false;
    };

    static ServerSession *instance();
    static int generation();
    static int boxGeneration();
    // The server changed: runs begun before are stale. Only the run given,
    // the code that brings the change and has more to do for the new state
    // (the set-up that finds the lock), goes on in the new generation; a run
    // that merely noticed the change (a page's call that found the link
    // gone) does not. The reason goes to the log.
    static void advance(Change change, const QString &reason, Run *goesOn = nullptr);

    // The innermost run, or null outside any run.
    static const Run *currentRun();
    // False when the innermost run is stale: the call is refused, logged with
    // the client's and the method's name, and callRefused() is emitted.
    static bool mayCall(const char *method, const char *client = "ServerInterface");
    // A step of the innermost run that nothing refused but that is dropped
    // all the same (the answer to its request came after the server changed,
    // so what the answer would have led to is not done): callRefused() is
    // emitted, as for a refused call.
    static void dropped(const QString &method);
    // True for a call that only reads ("get...", "find...", "list...").
    static bool onlyReads(const QString &method);

    // A box that tells the user what did not happen (an update not started,
    // settings not stored): shown whatever the server did meanwhile.
    static void markNotice(QObject *box);
    static bool isNotice(const QObject *box);

signals:
    void advanced(int generation);
    // A call of a stale run was refused; partial when the run had written
    // before, so that only a part of what it began reached a server;
    // userAction when the run answers a user's click or key.
    void callRefused(const QString &method, bool partial, bool userAction);

private:
    ServerSession() = default;
};
