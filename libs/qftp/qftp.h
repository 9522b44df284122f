#pragma once

#include "ftpreplyreader.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>

class QIODevice;
class QTcpSocket;
class QTimer;

namespace Veltora {

// An FTP client in the shape of Qt 4's QFtp, for uploads to the devices:
// commands are queued at once, each returns its id, and they run one after
// the other through the event loop, reporting commandStarted and
// commandFinished(id, error) each and done(error) after the last. A failed
// command drops the commands behind it and ends the run with done(true).
//
// Transfers are passive and binary by default; the data connection goes to
// the control connection's peer only (the host a PASV reply names is
// ignored). There is no listing and no download: connectToHost, login, cd,
// put, remove and close are what the uploads need.
//
// Unlike Qt 4's, it refuses a name with a line break (it would end the
// command early), fails a command after 30 s (settable) without a reply or
// a byte moved, and never quotes the password in an error text. Deleting
// it resets a running transfer's data connection, so that the server never
// takes a part of the file for the whole of it.
class QFtp : public QObject
{
    Q_OBJECT
public:
    enum State { Unconnected, HostLookup, Connecting, Connected, LoggedIn, Closing };
    Q_ENUM(State)
    enum Error { NoError, UnknownError, HostNotFound, ConnectionRefused, NotConnected };
    Q_ENUM(Error)
    enum Command {
        None,
        SetTransferMode,
        SetProxy,
        ConnectToHost,
        Login,
        Close,
        List,
        Cd,
        Get,
        Put,
        Remove,
        Mkdir,
        Rmdir,
        Rename,
        RawCommand,
    };
    Q_ENUM(Command)
    enum TransferMode { Active, Passive };
    enum TransferType { Binary, Ascii };

    static constexpr int defaultTimeoutMs = 30000;

    explicit QFtp(QObject *parent = nullptr);
    ~QFtp() override;

    int connectToHost(const QString &host, quint16 port = 21);
    // An empty user logs in as "anonymous".
    int login(const QString &user = QString(), const QString &password = QString());
    int close();
    int cd(const QString &dir);
    // The device must be open for reading and live until the command ends;
    // it is read in pieces as the server takes them.
    int put(QIODevice *dev, const QString &file, TransferType type = Binary);
    int remove(const QString &file);

    void clearPendingCommands();

    State state() const { return m_state; }
    Error error() const { return m_error; }
    QString errorString() const { return m_errorString; }

    // Ours: a command fails after this long without a reply or a byte moved.
    void setTimeout(int ms);
    int timeout() const { return m_timeoutMs; }
    // Ours: the code of the last reply that ended a command step (0 before
    // any), so that a caller can tell "550 no such file" from other failures.
    int lastReplyCode() const { return m_lastReplyCode; }

signals:
    void stateChanged(int state);
    void commandStarted(int id);
    void commandFinished(int id, bool error);
    void done(bool error);
    void dataTransferProgress(qint64 done, qint64 total);

private:
    // Where the running command stands.
    enum class Step {
        Idle,
        Connecting,
        Greeting,
        User,
        Password,
        Simple, // CWD, DELE: one reply
        Type,
        Passive,
        DataConnecting,
        Store, // STOR sent, its preliminary reply awaited
        Sending,
        StoreEnd, // data connection closed, the final reply awaited
        Quit,
        Disconnecting,
    };

    struct Pending
    {
        int id = 0;
        Command command = None;
        QString host;
        quint16 port = 21;
        QString user;
        QString password;
        QString path;
        QPointer<QIODevice> device;
        TransferType type = Binary;
    };

    // A command with a path or none.
    int enqueue(Command command, const QString &path = QString());
    int enqueue(Pending pending);
    void scheduleStart();
    void startNext();
    void run();
    void send(const QByteArray &command, const QString &argument = QString());
    void sendPassword();
    void readControl();
    void handleReply(const FtpReply &reply);
    void controlStateChanged();
    void controlError();
    void controlDisconnected();
    void dataConnected();
    void dataError();
    void pumpData();
    void finishStore();
    void finish(bool failed);
    void fail(Error error, const QString &text);
    void failReply(const QString &what, const FtpReply &reply);
    // Ends the connection at once: a data connection is reset.
    void dropConnection();
    void resetData();
    void setState(State state);
    void touch();
    QString withoutPassword(QString text) const;

    QTcpSocket *m_control;
    QTcpSocket *m_data = nullptr;
    QTimer *m_watchdog;
    FtpReplyReader m_reader;
    QQueue<Pending> m_pending;
    Pending m_current;
    bool m_running = false;
    bool m_startScheduled = false;
    Step m_step = Step::Idle;
    State m_state = Unconnected;
    Error m_error = NoError;
    QString m_errorString;
    QString m_password; // of the last login, kept out of every error text
    int m_lastId = 0;
    int m_lastReplyCode = 0;
    int m_timeoutMs = defaultTimeoutMs;
    qint64 m_sent = 0; // bytes the data connection took
    qint64 m_total = 0;
    bool m_deviceAtEnd = false;
    bool m_unexpectedLogged = false;
};

} // namespace Veltora
