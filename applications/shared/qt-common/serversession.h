#pragma once

#include <QObject>
#include <QString>

// Which server the program's code acts for. The generation counts the
// changes after which code that began earlier no longer acts for the server
// in front of the user: another server box found, the settings lock coming on,
// the configuration link lost. A run is the code of one event (a click, a
// timer, an answer) and everything it calls, boxes and blocking calls
// included; it records the generation it began in. Every JSON-RPC call goes
// through mayCall(): while the innermost run is stale (the generation moved on
// since it began, or it runs for a page that has closed), the call is refused,
// logged, and the caller sees a failure, so a run of writes never ends half on
// one box and half on another.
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

    class Run
    {
    public:
        // A run that began now; closedOwner for code of a page that has gone.
        Run();
        explicit Run(int generation);
        ~Run();
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;

        int generation() const { return m_generation; }
        bool stale() const;
        // A call of this run was refused.
        bool refused() const { return m_refused; }
        // Calls this run has sent.
        int calls() const { return m_calls; }
        // The run answers a user's click or key: a refusal is told.
        void setUserAction(bool user) { m_userAction = user; }
        bool userAction() const { return m_userAction; }

    private:
        friend class ServerSession;
        int m_generation;
        bool m_refused = false;
        int m_calls = 0;
        bool m_userAction = false;
        Run *m_outer = nullptr;
        bool m_counted = false;
    };

    static ServerSession *instance();
    static int generation();
    // The server changed: runs begun before are stale. The innermost run,
    // the code that brought the change (a heartbeat, the set-up, the link
    // going), goes on for the new generation. The reason goes to the log.
    static void advance(const QString &reason);

    // The innermost run, or null outside any run.
    static const Run *currentRun();
    // True when code runs in a stale run: it leaves its results unshown and
    // sends nothing more.
    static bool currentRunStale();
    // False when the innermost run is stale: the call is refused, logged with
    // the method's name, and callRefused() is emitted.
    static bool mayCall(const char *method);

signals:
    void advanced(int generation);
    // A call of a stale run was refused; partial when the run had sent
    // calls before, so that only a part of what it began reached a server;
    // userAction when the run answers a user's click or key.
    void callRefused(const QString &method, bool partial, bool userAction);

private:
    ServerSession() = default;
};
