/*
 * Runs the FTP client end to end against two servers: an FTP service started once for the whole
 * case, and ScriptedServer, a loopback server whose replies each test sets through its answer
 * function. Events turns the client's signals into an ordered list of lines and counts done(), so
 * most tests queue their commands, wait until doneCount reaches 1, then compare the list. Commands
 * only start once the event loop runs, so signal connections and spies are set up before that
 * wait. init() clears the service's injected faults and removes the uploaded file, so each test
 * starts from nothing.
 */
#include "qftp.h"

#include "ftpservice.h"
#include "logcapture.h"
#include "testaddresses.h"
#include "testfiles.h"
#include "testserverbox.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>
#include <memory>

using Veltora::QFtp;

namespace {

// The same port number serves the service and the refused-connection test on the scripted address.
constexpr quint16 ftpPort = TestServerBox::FtpPort;
// The service gets this password in initTestCase; the default password of loggedInClient is the
// same string.
const QString password = QStringLiteral("jxq");

// What a client reported, in order: "started 3", "finished 3 error", "done ok".
struct Events : QObject
{
    // Every connection uses Events as its context, so the connections end when it is destroyed.
    // The ids in the lines are the ones the client's queuing calls returned.
    explicit Events(QFtp *ftp)
    {
        connect(ftp, &QFtp::commandStarted, this, [this](int id) { lines << QStringLiteral("started %1").arg(id); });
        connect(ftp, &QFtp::commandFinished, this, [this](int id, bool error) {
            lines << QStringLiteral("finished %1 %2").arg(id).arg(error ? "error" : "ok");
        });
        connect(ftp, &QFtp::done, this, [this](bool error) {
            lines << QStringLiteral("done %1").arg(error ? "error" : "ok");
            ++doneCount;
        });
        // Only the latest progress report is kept; a finished upload leaves both values equal to
        // the file size.
        connect(ftp, &QFtp::dataTransferProgress, this, [this](qint64 done, qint64 total) {
            lastProgress = done;
            progressTotal = total;
        });
    }
    QStringList lines;
    // Tests wait on this count rather than on lines, since done() ends a run of the queue.
    int doneCount = 0;
    // -1 means that no progress was ever reported.
    qint64 lastProgress = -1;
    qint64 progressTotal = 0;
};

// An FTP server of the suite's own on loopback: a greeting, then each
// command line answered by the script (nothing for an empty answer). A
// passive reply may name any host; data connections come to its own data
// port, and a store's bytes are kept.
class ScriptedServer : public QObject
{
public:
    // The greeting is written as soon as a control connection arrives. An empty greeting writes
    // nothing, which is how a server that never greets is made. client always holds the latest
    // control connection.
    ScriptedServer()
    {
        connect(&m_control, &QTcpServer::newConnection, this, [this] {
            client = m_control.nextPendingConnection();
            client->write(greeting);
            connect(client, &QTcpSocket::readyRead, this, [this] { readCommands(); });
        });
        connect(&m_data, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *data = m_data.nextPendingConnection();
            dataPeer = data->peerAddress();
            // Data is read both on readyRead and at disconnect, so bytes still buffered when the
            // peer closes are kept.
            connect(data, &QTcpSocket::readyRead, this, [this, data] { stored += data->readAll(); });
            connect(data, &QTcpSocket::disconnected, this, [this, data] {
                stored += data->readAll();
                dataClosed = true;
                // The end of a store is answered only when a data connection closes, and not at
                // all once afterStore is cleared.
                if (client && !afterStore.isEmpty())
                    client->write(afterStore);
            });
        });
    }

    bool listen()
    {
        // Both servers listen on the same scripted address, with ports chosen by the system.
        return m_control.listen(TestAddress::host(TestAddress::QFtpScripted))
               && m_data.listen(TestAddress::host(TestAddress::QFtpScripted));
    }
    quint16 port() const { return m_control.serverPort(); }
    quint16 dataPort() const { return m_data.serverPort(); }

    // "227 ... (h1,h2,h3,h4,p1,p2)" naming the host given, with the data port.
    QByteArray passiveReply(const char *host) const
    {
        // The host's dots become commas, and the data port is split into its high and low byte:
        // port 50000 gives 195,80.
        QByteArray numbers = QByteArray(host).replace('.', ',');
        return "227 Entering Passive Mode (" + numbers + ',' + QByteArray::number(dataPort() / 256) + ','
               + QByteArray::number(dataPort() % 256) + ").\r\n";
    }

    QByteArray greeting = "220 scripted\r\n";
    // By default, no command gets an answer.
    std::function<QByteArray(const QByteArray &line)> answer = [](const QByteArray &) { return QByteArray(); };
    QByteArray afterStore = "226 Transfer complete.\r\n"; // when a data connection ends
    QList<QByteArray> commands;
    QByteArray stored;
    bool dataClosed = false;
    QHostAddress dataPeer;
    // A QPointer, so readCommands() and the data handlers see null once the control socket is
    // deleted.
    QPointer<QTcpSocket> client;

private:
    void readCommands()
    {
        // Only whole lines are taken; a partial command waits for the next readyRead. Each trimmed
        // line is recorded before it is answered, so commands also lists lines that got no answer.
        while (client && client->canReadLine()) {
            const QByteArray line = client->readLine().trimmed();
            commands << line;
            const QByteArray reply = answer(line);
            if (!reply.isEmpty())
                client->write(reply);
        }
    }

    QTcpServer m_control;
    QTcpServer m_data;
};

// The bytes as a device for put(), open for reading.
std::unique_ptr<QBuffer> readable(const QByteArray &data)
{
    // Returned as a unique_ptr that the test keeps alive, because the client reads the device
    // while the event loop runs.
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// Answers of a cooperative server for the usual commands.
QByteArray usualAnswer(const QByteArray &line, const ScriptedServer &server)
{
    // Most commands are matched by prefix, so their arguments are ignored; PASV and QUIT must
    // match the whole line, and anything else gets 502.
    if (line.startsWith("USER"))
        return "331 Password required.\r\n";
    if (line.startsWith("PASS"))
        return "230 Logged in.\r\n";
    if (line.startsWith("TYPE"))
        return "200 Type set.\r\n";
    // The passive reply names the scripted server's own address and data port.
    if (line == "PASV")
        return server.passiveReply(TestAddress::QFtpScripted);
    if (line.startsWith("STOR"))
        return "150 Ready.\r\n";
    if (line.startsWith("CWD") || line.startsWith("DELE"))
        return "250 Ok.\r\n";
    if (line == "QUIT")
        return "221 Bye.\r\n";
    return "502 Not implemented.\r\n";
}

} // namespace

// QFtp against the simulator's FTP service (Debian's pyftpdlib) and against
// a scripted server of the suite's own: queues of commands with their
// signals in order, failures that drop the queue, interrupted and cut
// uploads, a silent server, multi-line replies, a passive reply naming
// another host, names with line breaks and a password that never shows.
class tst_QFtp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void queues_data();
    void queues();
    void uploadFromDevice();
    void interruptedPut_data();
    void interruptedPut();
    void cutStore();
    void connectionRefused();
    void notConnected();

    void silentServer_data();
    void silentServer();
    void multiLineReplies();
    void passiveNamesAnotherHost();
    void unreadableReply();
    void lineBreaksRefused_data();
    void lineBreaksRefused();
    void passwordNeverShown();

private:
    // Only queues the connect and the login. They run once the caller waits in the event loop, so
    // the caller can still attach Events in time.
    std::unique_ptr<QFtp> loggedInClient(const QString &user = QStringLiteral("ftp"),
                                         const QString &pass = QStringLiteral("jxq"));
    // The FTP service, started once for the case and shared by every test.
    FtpService m_ftp;
};

void tst_QFtp::initTestCase()
{
    // The password is set before start, so logins with it succeed from the first test on.
    m_ftp.setPassword(password);
    QVERIFY2(m_ftp.start(TestAddress::host(TestAddress::QFtpBox), ftpPort), qPrintable(m_ftp.errorString()));
}

void tst_QFtp::init()
{
    // Faults left by an earlier test, such as a refused login, a throttle or a cut store, are
    // cleared, and the uploaded file is removed.
    QVERIFY(m_ftp.clearFaults());
    QFile::remove(m_ftp.path(QStringLiteral("update/image")));
}

std::unique_ptr<QFtp> tst_QFtp::loggedInClient(const QString &user, const QString &pass)
{
    auto ftp = std::make_unique<QFtp>();
    ftp->connectToHost(QString::fromLatin1(TestAddress::QFtpBox), ftpPort);
    ftp->login(user, pass);
    return ftp;
}

void tst_QFtp::queues_data()
{
    QTest::addColumn<QStringList>("script"); // after connect and login
    QTest::addColumn<bool>("refuseLogin");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("lastFinished"); // the id of the last command that finished
    QTest::addColumn<bool>("failed");
    QTest::addColumn<int>("replyCode");
    QTest::addColumn<QString>("errorPart");

    // Ids: 1 connect, 2 login, then the script from 3 on.
    QTest::newRow("put and close") << QStringList {"cd update", "put image", "close"} << false << password << 5
                                   << false << 221 << QString();
    // A failing row ends at the command that fails: a refused login at 2, a missing folder at the
    // cd (3), a missing file at the remove (4). Nothing after it starts.
    QTest::newRow("put, remove, close") << QStringList {"cd update", "put image", "remove image", "close"} << false
                                        << password << 6 << false << 221 << QString();
    QTest::newRow("refused login") << QStringList {"cd update", "put image", "close"} << true << password << 2 << true
                                   << 530 << "Login failed";
    QTest::newRow("wrong password") << QStringList {"cd update", "close"} << false << "wrong" << 2 << true << 530
                                    << "Login failed";
    QTest::newRow("missing folder") << QStringList {"cd nowhere", "put image", "close"} << false << password << 3
                                    << true << 550 << "Changing directory failed";
    QTest::newRow("remove missing file (550)") << QStringList {"cd update", "remove none.bin", "close"} << false
                                               << password << 4 << true << 550 << "Removing file failed";
}

void tst_QFtp::queues()
{
    QFETCH(QStringList, script);
    QFETCH(bool, refuseLogin);
    QFETCH(QString, password);
    QFETCH(int, lastFinished);
    QFETCH(bool, failed);
    QFETCH(int, replyCode);
    QFETCH(QString, errorPart);

    QVERIFY(m_ftp.setRefuseLogin(refuseLogin));
    // The same bytes are used later to check what the service stored.
    const QByteArray data = patternBytes(300000);
    const auto device = readable(data);
    QSignalSpy stored(&m_ftp, &FtpService::fileStored);
    QFtp ftp;
    Events events(&ftp);
    QSignalSpy states(&ftp, &QFtp::stateChanged);
    // Ids are handed out in queue order from 1, as the data rows assume.
    QCOMPARE(ftp.connectToHost(QString::fromLatin1(TestAddress::QFtpBox), ftpPort), 1);
    QCOMPARE(ftp.login(QStringLiteral("ftp"), password), 2);
    int id = 2;
    for (const QString &step : script) {
        // The text after the first space is the command's argument.
        const QString argument = step.section(QLatin1Char(' '), 1);
        if (step.startsWith(QLatin1String("cd ")))
            QCOMPARE(ftp.cd(argument), ++id);
        else if (step.startsWith(QLatin1String("put ")))
            QCOMPARE(ftp.put(device.get(), argument), ++id);
        else if (step.startsWith(QLatin1String("remove ")))
            QCOMPARE(ftp.remove(argument), ++id);
        else
            QCOMPARE(ftp.close(), ++id);
    }
    // Nothing runs before the event loop does: the caller connects first.
    QVERIFY(events.lines.isEmpty());

    // Allows up to 20 seconds for the whole queue to run.
    QTRY_COMPARE_WITH_TIMEOUT(events.doneCount, 1, 20000);
    QStringList expected;
    // Every command up to lastFinished starts and finishes in turn, and only the last one fails in
    // a failing row. For "missing folder" the list is started 1 … finished 3 error, done error;
    // the queued put and close never start.
    for (int i = 1; i <= lastFinished; ++i) {
        const bool error = failed && i == lastFinished;
        expected << QStringLiteral("started %1").arg(i)
                 << QStringLiteral("finished %1 %2").arg(i).arg(error ? "error" : "ok");
    }
    expected << QStringLiteral("done %1").arg(failed ? "error" : "ok");
    QCOMPARE(events.lines, expected);
    // lastReplyCode() is the code of the last reply: 221 after a close, otherwise the code of the
    // refusal.
    QCOMPARE(ftp.lastReplyCode(), replyCode);
    QCOMPARE(ftp.error() != QFtp::NoError, failed);
    QVERIFY(ftp.errorString().contains(errorPart));
    // An empty password is excused, because every string contains the empty one.
    QVERIFY(!ftp.errorString().contains(password) || password.isEmpty());

    // The states a whole run passes through, in order.
    QList<int> seen;
    for (const QList<QVariant> &change : states)
        seen << change.first().toInt();
    // Only the first two states are fixed; Connected only has to appear somewhere.
    QCOMPARE(seen.mid(0, 2), (QList<int> {QFtp::HostLookup, QFtp::Connecting}));
    QVERIFY(seen.contains(QFtp::Connected));
    if (!failed) {
        // A successful run ends with LoggedIn, Closing and Unconnected as its last three states.
        QCOMPARE(seen.mid(seen.size() - 3), (QList<int> {QFtp::LoggedIn, QFtp::Closing, QFtp::Unconnected}));
        QCOMPARE(ftp.state(), QFtp::Unconnected);
    }
    if (script.contains(QStringLiteral("put image"))) {
        // QTRY_COMPARE lets the service's signal arrive after the client's done().
        QTRY_COMPARE(stored.count(), failed ? 0 : 1);
        if (!failed) {
            // The last progress report gives the whole size as both the amount done and the total.
            QCOMPARE(events.lastProgress, qint64(data.size()));
            QCOMPARE(events.progressTotal, qint64(data.size()));
        }
    }
    const bool removed = script.contains(QStringLiteral("remove image"));
    // The file must hold the data only when a put succeeded and no remove followed; otherwise it
    // is expected to be empty.
    QCOMPARE(fileBytes(m_ftp.path(QStringLiteral("update/image"))),
             failed || removed || !script.contains(QStringLiteral("put image")) ? QByteArray() : data);
}

void tst_QFtp::uploadFromDevice()
{
    // A file of 3 MB, read in pieces as the server takes them, whole and exact.
    QTemporaryDir dir;
    const QByteArray data = patternBytes(3 * 1024 * 1024 + 17);
    QFile file(writeFile(dir.filePath(QStringLiteral("archive.tar.gz")), data));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Confirms the temporary file was written in full before it is uploaded.
    QCOMPARE(file.size(), qint64(data.size()));

    auto ftp = loggedInClient();
    Events events(ftp.get());
    ftp->cd(QStringLiteral("update"));
    const int put = ftp->put(&file, QStringLiteral("image"));
    ftp->close();
    QTRY_COMPARE_WITH_TIMEOUT(events.doneCount, 1, 20000);
    // The put's id is looked up rather than assumed, since loggedInClient queued the connect and
    // the login first.
    QVERIFY(events.lines.contains(QStringLiteral("finished %1 ok").arg(put)));
    QCOMPARE(events.lines.last(), QStringLiteral("done ok"));
    QCOMPARE(fileBytes(m_ftp.path(QStringLiteral("update/image"))), data);
    QCOMPARE(events.lastProgress, qint64(data.size()));
}

void tst_QFtp::interruptedPut_data()
{
    QTest::addColumn<bool>("closeFirst");
    QTest::newRow("deleted") << false;
    // As an aborted device update does it.
    QTest::newRow("queue dropped, closed, deleted") << true;
}

void tst_QFtp::interruptedPut()
{
    QFETCH(bool, closeFirst);
    // More than the sockets' buffers hold, sent slowly: the store runs.
    QVERIFY(m_ftp.setThrottle(500000));
    QSignalSpy incomplete(&m_ftp, &FtpService::fileIncomplete);
    QSignalSpy stored(&m_ftp, &FtpService::fileStored);
    auto ftp = loggedInClient();
    Events events(ftp.get());
    ftp->cd(QStringLiteral("update"));
    const QByteArray data = patternBytes(24 * 1024 * 1024);
    const auto device = readable(data);
    ftp->put(device.get(), QStringLiteral("image"));
    ftp->close();
    // Waits until some of the data has gone out but not all of it, so the client is torn down in
    // the middle of the store.
    QTRY_VERIFY_WITH_TIMEOUT(events.lastProgress > 0, 10000);
    QVERIFY(events.lastProgress < data.size());
    // The second row drops the queued close and closes at once, before deleting the client.
    if (closeFirst) {
        ftp->clearPendingCommands();
        ftp->close();
    }
    // Deleting the client cuts the data connection. No done() is seen, since the client is gone.
    ftp.reset();
    // The server never takes the part for the whole of the file.
    QTRY_COMPARE_WITH_TIMEOUT(incomplete.count(), 1, 10000);
    QCOMPARE(stored.count(), 0);
    QCOMPARE(events.doneCount, 0);
}

void tst_QFtp::cutStore()
{
    // Makes the service cut the store off after the given amount, well before the 2 MB upload
    // ends.
    QVERIFY(m_ftp.setStoreCutAfter(100000));
    auto ftp = loggedInClient();
    Events events(ftp.get());
    ftp->cd(QStringLiteral("update"));
    const auto device = readable(patternBytes(2 * 1024 * 1024));
    const int put = ftp->put(device.get(), QStringLiteral("image"));
    ftp->close();
    QTRY_COMPARE_WITH_TIMEOUT(events.doneCount, 1, 20000);
    // Only the last two lines are fixed: the put fails, the queued close never starts, and done()
    // reports the error.
    QCOMPARE(events.lines.mid(events.lines.size() - 2),
             (QStringList {QStringLiteral("finished %1 error").arg(put), QStringLiteral("done error")}));
    QVERIFY2(ftp->errorString().startsWith(QLatin1String("Uploading file failed")), qPrintable(ftp->errorString()));
    // A cut store has no error kind of its own, so it is reported as UnknownError.
    QCOMPARE(ftp->error(), QFtp::UnknownError);
}

void tst_QFtp::connectionRefused()
{
    QFtp ftp;
    Events events(&ftp);
    // Nothing listens on the FTP port of the scripted server's address.
    ftp.connectToHost(QString::fromLatin1(TestAddress::QFtpScripted), ftpPort);
    ftp.login(QStringLiteral("ftp"), password);
    QTRY_COMPARE_WITH_TIMEOUT(events.doneCount, 1, 10000);
    // Only the connect runs; the queued login is dropped along with it.
    QCOMPARE(events.lines, (QStringList {"started 1", "finished 1 error", "done error"}));
    QCOMPARE(ftp.error(), QFtp::ConnectionRefused);
    QCOMPARE(ftp.state(), QFtp::Unconnected);
}

void tst_QFtp::notConnected()
{
    QFtp ftp;
    Events events(&ftp);
    // Without connectToHost(), the login gets id 1. It fails at once, and the cd is dropped.
    ftp.login(QStringLiteral("ftp"), password);
    ftp.cd(QStringLiteral("update"));
    QTRY_COMPARE(events.doneCount, 1);
    QCOMPARE(events.lines, (QStringList {"started 1", "finished 1 error", "done error"}));
    QCOMPARE(ftp.error(), QFtp::NotConnected);
    // Here the exact error text is compared.
    QCOMPARE(ftp.errorString(), QStringLiteral("Not connected"));
}

void tst_QFtp::silentServer_data()
{
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QByteArray>("silentAfter"); // the first command left unanswered
    QTest::addColumn<int>("failedId");
    // failedId is the command left waiting: the connect (1) when there is no greeting, the login
    // (2) when USER gets no answer, or the put (4, after connect, login and cd) when nothing ends
    // the store. "never" matches no command, so every command is answered in that row.
    QTest::newRow("no greeting") << QByteArray() << QByteArray() << 1;
    QTest::newRow("no answer to the log-in") << QByteArray("220 ready\r\n") << QByteArray("USER") << 2;
    QTest::newRow("no end of the store") << QByteArray("220 ready\r\n") << QByteArray("never") << 4;
}

void tst_QFtp::silentServer()
{
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, silentAfter);
    QFETCH(int, failedId);
    ScriptedServer server;
    QVERIFY(server.listen());
    server.greeting = greeting;
    server.afterStore.clear(); // a store's end is never answered
    // Lines starting with silentAfter get no answer; an empty silentAfter silences nothing.
    server.answer = [&](const QByteArray &line) {
        return !silentAfter.isEmpty() && line.startsWith(silentAfter) ? QByteArray() : usualAnswer(line, server);
    };
    QFtp ftp;
    // The short timeout keeps the failure well within the 5-second wait.
    ftp.setTimeout(300);
    Events events(&ftp);
    ftp.connectToHost(QString::fromLatin1(TestAddress::QFtpScripted), server.port());
    ftp.login(QStringLiteral("ftp"), password);
    ftp.cd(QStringLiteral("update"));
    const auto device = readable(patternBytes(1000));
    ftp.put(device.get(), QStringLiteral("image"));
    ftp.close();
    QTRY_COMPARE_WITH_TIMEOUT(events.doneCount, 1, 5000);
    QVERIFY(events.lines.contains(QStringLiteral("finished %1 error").arg(failedId)));
    QVERIFY2(ftp.errorString().startsWith(QLatin1String("No answer from the FTP server")),
             qPrintable(ftp.errorString()));
    // A timeout drops the connection as well as the queue.
    QCOMPARE(ftp.state(), QFtp::Unconnected);
}

void tst_QFtp::multiLineReplies()
{
    ScriptedServer server;
    QVERIFY(server.listen());
    // Shows each multi-line form: inner lines with the code and a dash, and inner lines with no
    // code at all.
    server.greeting = "220-Veltora server box\r\n220-  second line\r\n220 ready\r\n";
    server.answer = [&](const QByteArray &line) -> QByteArray {
        if (line.startsWith("USER"))
            return "331-Password\r\n  is needed\r\n331 now\r\n";
        if (line.startsWith("PASS"))
            return "230-Welcome\r\n230-to the box\r\n230 Logged in.\r\n";
        if (line.startsWith("CWD"))
            return "550-No such\r\n550 directory.\r\n";
        return usualAnswer(line, server);
    };
    QFtp ftp;
    Events events(&ftp);
    ftp.connectToHost(QString::fromLatin1(TestAddress::QFtpScripted), server.port());
    ftp.login(QStringLiteral("ftp"), password);
    ftp.cd(QStringLiteral("missing"));
    QTRY_COMPARE_WITH_TIMEOUT(events.doneCount, 1, 5000);
    // A failed cd fails only its own command, and the connection stays logged in.
    QCOMPARE(events.lines, (QStringList {"started 1", "finished 1 ok", "started 2", "finished 2 ok", "started 3",
                                         "finished 3 error", "done error"}));
    // The error text keeps the reply's code and joins its lines with a space, with the dashes
    // removed.
    QCOMPARE(ftp.errorString(), QStringLiteral("Changing directory failed: 550 No such directory."));
    QCOMPARE(ftp.state(), QFtp::LoggedIn);
    // Exactly these three commands are sent; with no put queued, no TYPE or PASV goes out.
    QCOMPARE(server.commands, (QList<QByteArray> {"USER ftp", "PASS jxq", "CWD missing"}));
}

void tst_QFtp::passiveNamesAnotherHost()
{
    ScriptedServer server;
    QVERIFY(server.listen());
    // Another host, where nothing listens on the data port.
    server.answer = [&](const QByteArray &line) {
        // Only the PASV reply changes: it names the box's address but the scripted server's data
        // port.
        return line == "PASV" ? server.passiveReply(TestAddress::QFtpBox) : usualAnswer(line, server);
    };
    const QByteArray data = patternBytes(200000);
    QFtp ftp;
    Events events(&ftp);
    ftp.connectToHost(QString::fromLatin1(TestAddress::QFtpScripted), server.port());
    ftp.login(QStringLiteral("ftp"), password);
    const auto device = readable(data);
    ftp.put(device.get(), QStringLiteral("image"));
    // done() arrives because closing the data connection makes the server write afterStore.
    QTRY_COMPARE_WITH_TIMEOUT(events.doneCount, 1, 5000);
    QCOMPARE(events.lines.last(), QStringLiteral("done ok"));
    // The data went to the control connection's peer, whatever the reply named.
    QCOMPARE(server.stored, data);
    QVERIFY(server.dataClosed);
    // The upload goes out in binary mode, under the name given to put().
    QVERIFY(server.commands.contains("TYPE I"));
    QVERIFY(server.commands.contains("STOR image"));
}

void tst_QFtp::unreadableReply()
{
    ScriptedServer server;
    QVERIFY(server.listen());
    // An HTTP answer followed by a long run of letters takes the place of the greeting.
    server.greeting = QByteArray("HTTP/1.1 400 Bad Request\r\n\r\n") + QByteArray(5000, 'x');
    LogCapture log;
    QFtp ftp;
    Events events(&ftp);
    ftp.connectToHost(QString::fromLatin1(TestAddress::QFtpScripted), server.port());
    ftp.login(QStringLiteral("ftp"), password);
    QTRY_COMPARE_WITH_TIMEOUT(events.doneCount, 1, 5000);
    QCOMPARE(events.lines, (QStringList {"started 1", "finished 1 error", "done error"}));
    QVERIFY2(ftp.errorString().startsWith(QLatin1String("The FTP server's reply is not understood")),
             qPrintable(ftp.errorString()));
    QCOMPARE(ftp.state(), QFtp::Unconnected);
    // The failure is logged exactly once, however many bytes follow the bad line.
    QCOMPARE(log.startingWith(QStringLiteral("QFtp: the server's reply is not understood")).size(), 1);
}

void tst_QFtp::lineBreaksRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    // Each row hides a DELE command after a CR, LF or NUL inside a name; the client must refuse to
    // send it.
    QTest::newRow("user CR LF") << "user" << "ftp\r\nDELE image";
    QTest::newRow("password LF") << "password" << "jxq\nDELE image";
    QTest::newRow("folder CR") << "cd" << "update\rDELE image";
    QTest::newRow("file CR LF") << "put" << "image\r\nDELE image";
    QTest::newRow("removed file LF") << "remove" << "x\nDELE image";
    QTest::newRow("NUL") << "put" << QStringLiteral("image") + QChar(0) + QStringLiteral("DELE image");
}

void tst_QFtp::lineBreaksRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    ScriptedServer server;
    QVERIFY(server.listen());
    server.answer = [&](const QByteArray &line) { return usualAnswer(line, server); };
    QFtp ftp;
    Events events(&ftp);
    const auto device = readable("data");
    ftp.connectToHost(QString::fromLatin1(TestAddress::QFtpScripted), server.port());
    // The name goes into the user, the password, or the argument of the command under test;
    // everything else gets valid values.
    if (command == QLatin1String("user"))
        ftp.login(name, password);
    else if (command == QLatin1String("password"))
        ftp.login(QStringLiteral("ftp"), name);
    else
        ftp.login(QStringLiteral("ftp"), password);
    if (command == QLatin1String("cd"))
        ftp.cd(name);
    else if (command == QLatin1String("put"))
        ftp.put(device.get(), name);
    else if (command == QLatin1String("remove"))
        ftp.remove(name);
    ftp.close();
    QTRY_COMPARE_WITH_TIMEOUT(events.doneCount, 1, 5000);
    // The refused name fails the queue.
    QCOMPARE(events.lines.last(), QStringLiteral("done error"));
    QVERIFY2(ftp.errorString().contains(QLatin1String("line break")), qPrintable(ftp.errorString()));
    // In the password row the name holds the password, which the message must still leave out.
    QVERIFY(!ftp.errorString().contains(QLatin1String("jxq")));
    // The connection goes on: once a probe arrives, whatever was sent before
    // it has arrived too.
    ftp.cd(QStringLiteral("probe"));
    QTRY_VERIFY_WITH_TIMEOUT(server.commands.contains("CWD probe"), 5000);
    // If a DELE had been sent, it would appear as its own command line before the probe.
    for (const QByteArray &line : qAsConst(server.commands))
        QVERIFY2(!line.contains("DELE"), line.constData());
}

void tst_QFtp::passwordNeverShown()
{
    const QString secret = QStringLiteral("s3cr3t-Pass");
    ScriptedServer server;
    QVERIFY(server.listen());
    // A server that quotes what it was given.
    server.answer = [&](const QByteArray &line) -> QByteArray {
        // The server echoes everything after "PASS " in both lines of its 530 reply.
        if (line.startsWith("PASS"))
            return "530-Login incorrect for " + line.mid(5) + "\r\n530 " + line.mid(5) + " refused\r\n";
        return usualAnswer(line, server);
    };
    LogCapture log;
    QFtp ftp;
    Events events(&ftp);
    ftp.connectToHost(QString::fromLatin1(TestAddress::QFtpScripted), server.port());
    ftp.login(QStringLiteral("ftp"), secret);
    QTRY_COMPARE_WITH_TIMEOUT(events.doneCount, 1, 5000);
    // The message keeps the reply code but not the echoed text that holds the password.
    QVERIFY(ftp.errorString().startsWith(QLatin1String("Login failed: 530")));
    QVERIFY2(!ftp.errorString().contains(secret), qPrintable(ftp.errorString()));
    // The client's log is checked as well as the error string.
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(secret), qPrintable(line));
}

QTEST_GUILESS_MAIN(tst_QFtp)
#include "tst_qftp.moc"
