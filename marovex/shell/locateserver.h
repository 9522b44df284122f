#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QPair>
#include <QVariant>
#include <QVector>

// Tells QML whether the configuration link is up, which server address it
// uses, on which port the server serves HTTP (setting "Network/HttpPort"),
// and checks QML's requests as ServerInterface checks those of C++ code: a
// request is sent only while the code that sends it acts for the page and
// the server in front of the user, and the step that handles its answer acts
// for the code that asked (so that what it sends next is checked against
// that page and server).
class LocateServer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(QString serverAddress READ serverAddress NOTIFY serverAddressChanged)
    Q_PROPERTY(int httpPort READ httpPort CONSTANT)
    // Moves on when another server box is found: an answer to a request made
    // before is not acted on.
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
public:
    explicit LocateServer(QObject *parent = nullptr);

    bool connected() const;
    QString serverAddress() const { return m_serverAddress; }
    int httpPort() const { return m_httpPort; }
    int generation() const;

    // What the code running now acts for (its page, the server its run
    // began on, a user's action, what it wrote): kept by a step that
    // finishes later, to be handed to resume(). A step the user began holds
    // its page until resume() has run its end, or endStep() ends it: the
    // page the user leaves meanwhile is deleted only then.
    Q_INVOKABLE QVariant beginStep() const;
    // The step ends without resume() (it failed before its answer).
    Q_INVOKABLE void endStep(const QVariant &acting) const;
    // The code running now may send the request: false when its page has
    // closed or the server changed since its run began; the refusal is then
    // logged and told as ServerInterface's refusals are.
    Q_INVOKABLE bool maySend(const QString &method) const;
    // Calls the function as the code that beginStep() recorded, and ends the
    // step: what it sends is refused when the program closed that page or
    // the server changed since (the user's own step goes on once the user
    // left its page). Until linkReady(), the call waits: it is made once the
    // link is back and set up again (the answer came from the same box), or
    // another box is found (it is dropped then).
    Q_INVOKABLE void resume(const QVariant &acting, QJSValue function);
    // A write that the code running now made failed (why:
    // ServerSession::NotStored): told when it is the user's
    // (ServerSession::notStored()).
    Q_INVOKABLE void notStored(const QString &what, int why, int httpStatus) const;
    // True for a method that only reads: it may go out beside others.
    Q_INVOKABLE bool onlyReads(const QString &method) const;
    // The page that beginStep() recorded has been deleted since.
    Q_INVOKABLE bool ownerDeleted(const QVariant &acting) const;
    // The answer to a request of the code running now is dropped (it came
    // after the server changed): what that code would have done next is not
    // done, and the user is told as of a refused call.
    Q_INVOKABLE void dropped(const QString &method) const;

signals:
    void connectedChanged();
    void serverAddressChanged();
    void generationChanged();

private slots:
    void foundLocateServer();

private:
    // The rule for the answers that wait: one is handled while the link is
    // up and the set-up after it has ended (GlobalState::lockJudged(), false
    // from a lost link on), so that what the settings lock closes is closed
    // before the answer's code runs. Asked of the link and the state
    // themselves, so it holds whichever of the link's listeners runs first;
    // QML is told that it is connected before an answer is handled, so that
    // what the answer chains is sent.
    static bool linkReady();
    void call(const QVariant &acting, QJSValue function) const;
    // Handles the answers that wait: when linkReady(), or to drop them once
    // another box is found.
    void resumeWaiting();
    void resumeIfReady();
    // Takes the link's state and address, and tells QML when they change.
    void hearLink();

    QString m_serverAddress;
    bool m_connected = false;
    int m_httpPort;
    // Answers that came while not linkReady().
    QVector<QPair<QVariant, QJSValue>> m_waiting;
};
