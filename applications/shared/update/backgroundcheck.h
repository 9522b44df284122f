#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// Runs one long check (reading a large file, say) on a thread of its own and
// reports its result on the owner's thread. One check at a time; a check
// asked for while one runs is refused. The destructor cancels a running
// check and waits for it, so nothing of it outlives the owner.
class BackgroundCheck : public QObject
{
    Q_OBJECT
public:
    // True when good, else false with the reason; should end early once
    // cancel is set.
    using Check = std::function<bool(QString *reason, const std::atomic_bool &cancel)>;

    explicit BackgroundCheck(QObject *parent = nullptr);
    ~BackgroundCheck() override;

    // False (nothing started) while a check runs.
    bool start(Check check);
    bool isRunning() const { return m_thread != nullptr; }
    // The running check ends early and reports canceled.
    void cancel();

signals:
    void finished(bool good, const QString &reason, bool canceled);

private:
    struct Run
    {
        std::atomic_bool cancel {false};
        bool good = false;
        QString reason;
    };
    std::shared_ptr<Run> m_run;
    QThread *m_thread = nullptr;
};
