/*
 * Tests the simulated box's FTP server and related client paths against one SimThread started with
 * FTP on a fixed port. It covers the folders and a media download over FTP, an FTP upload read
 * back over HTTP, the generated raw log database, login checks and the device list over JSON-RPC.
 * FTP downloads go through ftpGet, which gives each request a new QNetworkAccessManager kept in
 * m_managers. Uploads and HTTP use the shared m_network. Tests that change the server, by refusing
 * logins or removing the raw log, put it back before they end.
 */
#include "devicelistservice.h"
#include "ftpservice.h"
#include "mediaservice.h"
#include "serverrawlog.h"
#include "simthread.h"
#include "sqlfiles.h"
#include "testaddresses.h"
#include "testfiles.h"
#include "testserverbox.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

constexpr quint16 ftpPort = TestServerBox::FtpPort;

} // namespace

// The simulator's FTP service and device list as a client meets them: FTP
// through Qt's network access manager, the media folder over HTTP, the device
// list over JSON-RPC.
class tst_FtpService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void foldersAndMedia();
    void uploadServedOverHttp();
    void serverRawLog();
    void password_data();
    void password();
    void deviceList();

private:
    std::unique_ptr<QNetworkReply> ftpGet(const QString &path, const QString &password = "jxq");
    QUrl ftpUrl(const QString &path, const QString &password) const;

    SimThread m_sim;
    QNetworkAccessManager m_network;
    // Kept for the whole run, so a reply returned by ftpGet outlives the call that made it.
    std::vector<std::unique_ptr<QNetworkAccessManager>> m_managers;
    QString m_host = QString::fromLatin1(TestAddress::FtpServiceBox);
};

void tst_FtpService::initTestCase()
{
    SimThread::Options options = TestServerBox::options();
    options.ftp = true;
    options.ftpPort = ftpPort;
    QVERIFY(m_sim.start(TestAddress::host(TestAddress::FtpServiceBox), options));
    const QStringList lines = m_sim.get<QStringList>([](ServerBoxSim &sim) { return sim.describe(); });
    // describe() must list the FTP service exactly once, with its host and port.
    QVERIFY(lines.filter(QStringLiteral("ftp              TCP %1:%2").arg(m_host).arg(ftpPort)).size() == 1);
}

QUrl tst_FtpService::ftpUrl(const QString &path, const QString &password) const
{
    QUrl url;
    url.setScheme("ftp");
    url.setUserName("ftp");
    url.setPassword(password);
    url.setHost(m_host);
    url.setPort(ftpPort);
    url.setPath(path);
    return url;
}

std::unique_ptr<QNetworkReply> tst_FtpService::ftpGet(const QString &path, const QString &password)
{
    // A manager of its own: a manager keeps FTP logins open and would reuse one.
    m_managers.push_back(std::make_unique<QNetworkAccessManager>());
    std::unique_ptr<QNetworkReply> reply(m_managers.back()->get(QNetworkRequest(ftpUrl(path, password))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // A reply that has already finished has emitted finished before the spy existed, so waiting
    // would only run into the timeout.
    if (!reply->isFinished())
        finished.wait(10000);
    return reply;
}

void tst_FtpService::foldersAndMedia()
{
    const QString root = m_sim.get<QString>([](ServerBoxSim &sim) { return sim.ftp()->rootPath(); });
    // The four folders exist under the FTP root on the simulator's disk, and the media file
    // downloaded over FTP matches what the media service holds.
    for (const char *folder : {"media", "settings", "log", "update"})
        QVERIFY(QFileInfo(root + '/' + folder).isDir());
    const QByteArray boat = m_sim.get<QByteArray>([](ServerBoxSim &sim) { return sim.media()->file("boat.png"); });
    auto reply = ftpGet("/media/boat.png");
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), boat);
}

void tst_FtpService::uploadServedOverHttp()
{
    const QByteArray font = "a font, uploaded";
    // Uploads to the media folder; the HTTP media route must then serve the same bytes.
    std::unique_ptr<QNetworkReply> put(m_network.put(QNetworkRequest(ftpUrl("/media/instrument.ttf", "jxq")), font));
    QSignalSpy putDone(put.get(), &QNetworkReply::finished);
    QVERIFY(putDone.wait(10000));
    QCOMPARE(put->error(), QNetworkReply::NoError);

    std::unique_ptr<QNetworkReply> get(m_network.get(QNetworkRequest(QUrl(TestServerBox::httpOrigin(TestAddress::FtpServiceBox) + "/media/instrument.ttf"))));
    QSignalSpy getDone(get.get(), &QNetworkReply::finished);
    QVERIFY(getDone.wait(10000));
    QCOMPARE(get->readAll(), font);
}

void tst_FtpService::serverRawLog()
{
    const QString path = m_sim.get<QString>([](ServerBoxSim &sim) { return sim.ftp()->path("log/raw_log.db"); });
    auto reply = ftpGet("/log/raw_log.db");
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QTemporaryDir dir;
    // The download is written to a temporary copy and checked byte for byte against the served
    // file, so opening it with SQLite cannot touch the original.
    const QString copy = writeFile(dir.filePath("raw_log.db"), reply->readAll());
    QCOMPARE(fileBytes(copy), fileBytes(path));
    // The box's log: its first rows dropped, 50 ROWIDs lost after the 150th row.
    QVector<qint64> rowIds;
    QVector<int> values;
    int pageSize = 0;
    {
        // A named connection; its query is dropped and it is closed before removeDatabase, so Qt
        // does not warn about a connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "copy");
        db.setDatabaseName(copy);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("PRAGMA page_size;") && query.next());
        pageSize = query.value(0).toInt();
        QVERIFY(query.exec("SELECT ROWID, value, log_time FROM LogData ORDER BY ROWID;"));
        while (query.next()) {
            rowIds << query.value(0).toLongLong();
            values << query.value(1).toInt();
        }
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase("copy");
    QCOMPARE(pageSize, 4096);
    // A raw log as Echovar makes one: incremental auto-vacuum, user version 1,
    // LogData the only table, its five columns.
    QCOMPARE(SqlFiles::queryValue(copy, "PRAGMA auto_vacuum;").toInt(), 2);
    QCOMPARE(SqlFiles::queryValue(copy, "PRAGMA user_version;").toInt(), 1);
    QCOMPARE(SqlFiles::rowsOf(copy, "SELECT type, name FROM sqlite_master;"), QStringList {"table|LogData"});
    QCOMPARE(SqlFiles::rowsOf(copy, "PRAGMA table_info(LogData);"),
             QStringList({"0|sensorId|INTEGER|1|NULL|0", "1|rawId|INTEGER|1|NULL|0", "2|type|INTEGER|1|NULL|0",
                          "3|value|NUMERIC|1|NULL|0", "4|log_time|INTEGER|1|NULL|0"}));
    QCOMPARE(SqlFiles::queryValue(copy, "PRAGMA integrity_check;").toString(), QStringLiteral("ok"));
    const ServerRawLog::Layout layout;
    // Layout describes the generated log: row n holds value n and the ROWID that rowIdOf gives for
    // n.
    QCOMPARE(values.size(), layout.rows);
    QCOMPARE(rowIds.first(), 1001);
    // Index 149 is the 150th row, so a step of 51 to index 150 means 50 ROWIDs go unused.
    QCOMPARE(rowIds.at(150) - rowIds.at(149), 51);
    for (int n = 1; n <= layout.rows; ++n) {
        QCOMPARE(values.at(n - 1), n);
        QCOMPARE(rowIds.at(n - 1), ServerRawLog::rowIdOf(layout, n));
    }

    // None: 550, which the client hears as content not found.
    QVERIFY(QFile::remove(path));
    QCOMPARE(ftpGet("/log/raw_log.db")->error(), QNetworkReply::ContentNotFoundError);
    // Writes the log again so the folder is as before for later tests.
    QVERIFY(m_sim.get<bool>([&](ServerBoxSim &) { return ServerRawLog::write(path); }));
}

void tst_FtpService::password_data()
{
    // refuse makes the server reject every login; ok is whether the download succeeds.
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("ok");
    QTest::newRow("the box's password") << "jxq" << false << true;
    QTest::newRow("another password") << "wrong" << false << false;
    QTest::newRow("refused login") << "jxq" << true << false;
}

void tst_FtpService::password()
{
    QFETCH(QString, password);
    QFETCH(bool, refuse);
    QFETCH(bool, ok);
    // setRefuseLogin runs on the simulator's thread and must report success.
    QVERIFY(m_sim.get<bool>([&](ServerBoxSim &sim) { return sim.ftp()->setRefuseLogin(refuse); }));
    auto reply = ftpGet("/media/boat.png", password);
    QCOMPARE(reply->error() == QNetworkReply::NoError, ok);
    if (!ok)
        QCOMPARE(reply->error(), QNetworkReply::AuthenticationRequiredError);
    // Clears the refusal so the next row and later tests log in normally.
    QVERIFY(m_sim.get<bool>([](ServerBoxSim &sim) { return sim.ftp()->clearFaults(); }));
}

void tst_FtpService::deviceList()
{
    QNetworkRequest request(QUrl(TestServerBox::httpOrigin(TestAddress::FtpServiceBox) + "/api/"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    std::unique_ptr<QNetworkReply> reply(
        m_network.post(request, R"({"jsonrpc":"2.0","id":7,"method":"getVeltoraDevices"})"));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    QVERIFY(done.wait(10000));
    const QJsonObject result = QJsonDocument::fromJson(reply->readAll()).object().value("result").toObject();
    QCOMPARE(result.value("Q9").toObject().value("Serial").toString(), QStringLiteral("Q9-2231"));
    QCOMPARE(result.value("Q9").toObject().value("Host").toString(), m_host);
    QCOMPARE(result.value("TILO").toObject().value("ApplicationVer").toString(), QStringLiteral("1.1.0"));
    // PANOLA is a list of four devices, while Q9 and TILO are single objects; Q9's Host is the
    // box's own address.
    QCOMPARE(result.value("PANOLA").toArray().size(), 4);
}

QTEST_GUILESS_MAIN(tst_FtpService)

#include "tst_ftpservice.moc"
