#pragma once

#include <QObject>

// The blocking calls of the program's main thread (a JSON-RPC call over HTTP,
// a response awaited on the configuration link) wait in an event loop of
// their own. Whatever the network delivers meanwhile runs inside that loop,
// while the code that made the call is still on the stack: it must not have
// its objects deleted under it. Each such wait holds a BlockingWait; code that
// closes objects asks running() and deletes them once lastEnded() comes, which
// is emitted after the last wait has left its loop, still inside the code that
// made the call (so a deleteLater() then waits for that code to return).
// Waits in other threads are not counted.
class BlockingWait : public QObject
{
    Q_OBJECT
public:
    // Held by a wait for as long as it runs.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        bool m_counted = false;
    };

    // True while a blocking wait runs on the main thread.
    static bool running();
    static int count();
    // Emits lastEnded().
    static BlockingWait *notifier();

signals:
    // The last running wait has ended.
    void lastEnded();

private:
    BlockingWait() = default;
};
