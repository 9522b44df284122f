/*
 * Tests FileLoader against two HttpService servers on fixed test addresses and the shared test
 * HTTP port. The "box" records every path it is asked for in m_paths and answers from a fixed
 * table: a file, redirect chains, a redirect to the other host, an error page, a delayed reply and
 * a 404. The other host only counts its requests. init clears both records before each slot, so
 * every check of m_paths or m_otherRequests covers only that slot. The cases cover redirect
 * limits, foreign redirects, busy and invalid-host handling, clearing of data, and a stall
 * timeout.
 */
#include "fileloader.h"

#include "httpservice.h"
#include "logcapture.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

constexpr quint16 httpPort = TestServerBox::HttpPort;

// Every reply is octet-stream. A Location header is added only when one is given, so error and 200
// replies carry none.
HttpResponse answer(int status, const QByteArray &body, const QByteArray &location = QByteArray())
{
    HttpResponse response;
    response.status = status;
    response.contentType = "application/octet-stream";
    response.body = body;
    if (!location.isEmpty())
        response.headers.append({"Location", location});
    return response;
}

} // namespace

// The file loader against two small web servers of the simulator on loopback.
class tst_FileLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fetches_data();
    void fetches();
    void emptyWhileRunning();
    void invalidHost();
    void busyIgnored();
    void silentHostTimesOut();

private:
    HttpService m_box;
    HttpService m_other;
    QStringList m_paths; // asked of the box
    int m_otherRequests = 0;
};

void tst_FileLoader::initTestCase()
{
    TestServerBox::useTestPorts();
    const QByteArray box = QByteArray(TestAddress::FileLoaderBox) + ':' + QByteArray::number(httpPort);
    const QByteArray other = QByteArray(TestAddress::FileLoaderOtherHost) + ':' + QByteArray::number(httpPort);
    // One handler covers every path the tests request, including unknown ones, so m_paths lists
    // each request in the order it arrived. Redirect targets are absolute URLs built from box and
    // other.
    m_box.addRoute(
        "GET", "/",
        [this, box, other](const HttpRequest &request) {
            m_paths << QString::fromUtf8(request.path);
            if (request.path == "/media/instrument.ttf")
                return answer(200, "font bytes");
            if (request.path == "/media/moved.ttf")
                return answer(302, QByteArray(), "http://" + box + "/media/instrument.ttf");
            if (request.path == "/media/moved-twice.ttf")
                return answer(302, QByteArray(), "http://" + box + "/media/moved.ttf");
            // The chain thrice → twice → moved → instrument takes three redirects. The "three
            // redirects" row shows the loader stops before the last one.
            if (request.path == "/media/moved-thrice.ttf")
                return answer(302, QByteArray(), "http://" + box + "/media/moved-twice.ttf");
            if (request.path == "/media/elsewhere.ttf")
                return answer(302, QByteArray(), "http://" + other + "/media/instrument.ttf");
            if (request.path == "/media/broken.ttf")
                return answer(500, "error page");
            // The 300 ms delay keeps a download in flight long enough for the busy and clearing
            // tests to act while it runs.
            if (request.path == "/media/slow.ttf") {
                HttpResponse response = answer(200, "slow bytes");
                response.delayMs = 300;
                return response;
            }
            return answer(404, "Not Found");
        },
        true);
    // Any request reaching this server counts as a fault. The tests require m_otherRequests to
    // stay at zero.
    m_other.addRoute(
        "GET", "/",
        [this](const HttpRequest &) {
            ++m_otherRequests;
            return answer(200, "foreign bytes");
        },
        true);
    QVERIFY(m_box.start(TestAddress::host(TestAddress::FileLoaderBox), httpPort));
    QVERIFY(m_other.start(TestAddress::host(TestAddress::FileLoaderOtherHost), httpPort));
}

void tst_FileLoader::init()
{
    m_paths.clear();
    m_otherRequests = 0;
}

void tst_FileLoader::fetches_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("asked");
    QTest::newRow("with slash") << "/media/instrument.ttf" << QByteArray("font bytes")
                                << QStringList {"/media/instrument.ttf"};
    QTest::newRow("without slash") << "media/instrument.ttf" << QByteArray("font bytes")
                                   << QStringList {"/media/instrument.ttf"};
    // Error replies produce empty data even when they carry a body ("Not Found", "error page"), so
    // a failure never looks like file contents.
    QTest::newRow("404") << "/media/none.ttf" << QByteArray() << QStringList {"/media/none.ttf"};
    QTest::newRow("500 with a body") << "/media/broken.ttf" << QByteArray() << QStringList {"/media/broken.ttf"};
    QTest::newRow("two redirects on the host")
        << "/media/moved-twice.ttf" << QByteArray("font bytes")
        << QStringList {"/media/moved-twice.ttf", "/media/moved.ttf", "/media/instrument.ttf"};
    // Only three paths are asked and instrument.ttf is never requested, so the loader follows two
    // redirects and gives up on the third, finishing with empty data.
    QTest::newRow("three redirects") << "/media/moved-thrice.ttf" << QByteArray()
                                     << QStringList {"/media/moved-thrice.ttf", "/media/moved-twice.ttf",
                                                     "/media/moved.ttf"};
    // The redirect to another host is not followed at all. The other server's count stays at zero,
    // and the data is empty.
    QTest::newRow("redirect to another host") << "/media/elsewhere.ttf" << QByteArray()
                                              << QStringList {"/media/elsewhere.ttf"};
}

void tst_FileLoader::fetches()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, data);
    QFETCH(QStringList, asked);
    FileLoader loader;
    QSignalSpy finished(&loader, &FileLoader::finished);
    loader.download(QString::fromLatin1(TestAddress::FileLoaderBox), path);
    QVERIFY(finished.wait(10000));
    // Gives a second finished signal or a late request time to arrive before counting them.
    QTest::qWait(20);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(loader.data(), data);
    QVERIFY2(m_paths == asked, qPrintable(m_paths.join(", ")));
    QCOMPARE(m_otherRequests, 0);
}

void tst_FileLoader::emptyWhileRunning()
{
    FileLoader loader;
    QSignalSpy finished(&loader, &FileLoader::finished);
    loader.download(QString::fromLatin1(TestAddress::FileLoaderBox), "/media/instrument.ttf");
    QVERIFY(finished.wait(10000));
    QCOMPARE(loader.data(), QByteArray("font bytes"));
    // Checked straight after download() and before the event loop runs, so data is cleared as soon
    // as a new download starts, not when it ends.
    loader.download(QString::fromLatin1(TestAddress::FileLoaderBox), "/media/slow.ttf");
    QCOMPARE(loader.data(), QByteArray());
    QVERIFY(finished.wait(10000));
    QCOMPARE(loader.data(), QByteArray("slow bytes"));
}

void tst_FileLoader::invalidHost()
{
    LogCapture log;
    FileLoader loader;
    QSignalSpy finished(&loader, &FileLoader::finished);
    // The space makes the host invalid. The log line is written during the call itself, and
    // finished is never emitted for it.
    loader.download("bad host", "/media/instrument.ttf");
    QVERIFY(log.contains("FileLoader: invalid host or path"));
    QVERIFY(!finished.wait(200));
}

void tst_FileLoader::busyIgnored()
{
    FileLoader loader;
    QSignalSpy finished(&loader, &FileLoader::finished);
    loader.download(QString::fromLatin1(TestAddress::FileLoaderBox), "/media/slow.ttf");
    // Issued while the slow download is still in flight. It is dropped, never queued, as the
    // single finished signal and the single path asked show.
    loader.download(QString::fromLatin1(TestAddress::FileLoaderBox), "/media/instrument.ttf");
    QVERIFY(finished.wait(10000));
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(loader.data(), QByteArray("slow bytes"));
    QCOMPARE(m_paths, QStringList {"/media/slow.ttf"});
}

void tst_FileLoader::silentHostTimesOut()
{
    // A host that takes the connection and never sends a byte.
    QTcpServer silent;
    QVERIFY(silent.listen(TestAddress::host(TestAddress::FileLoaderSilentHost), httpPort));
    // The accepted sockets are kept open, so the peer stays connected but silent and never closes;
    // only the loader's stall timer can end the download. The server is their parent, so they are
    // deleted with it.
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held << socket;
    });
    LogCapture log;
    FileLoader loader;
    // A short timeout keeps the test quick. The log message below contains this same value.
    loader.setStallTimeout(300);
    QSignalSpy finished(&loader, &FileLoader::finished);
    loader.download(QString::fromLatin1(TestAddress::FileLoaderSilentHost), "/media/instrument.ttf");
    QVERIFY(finished.wait(10000));
    QCOMPARE(held.size(), 1); // it did connect
    QCOMPARE(finished.count(), 1);
    QVERIFY(loader.data().isEmpty());
    // After a timeout the loader is no longer busy, so the next download() is accepted instead of
    // being ignored like in busyIgnored.
    QVERIFY(!loader.isBusy());
    QCOMPARE(log.startingWith("FileLoader: no data for 300 ms").size(), 1);

    // The loader is free again: the next download works.
    loader.download(QString::fromLatin1(TestAddress::FileLoaderBox), "/media/instrument.ttf");
    // The same loader and spy are reused. This second finished signal comes from the box download,
    // which shows the timeout fully reset the loader.
    QVERIFY(finished.wait(10000));
    QCOMPARE(loader.data(), QByteArray("font bytes"));
}

QTEST_GUILESS_MAIN(tst_FileLoader)

#include "tst_fileloader.moc"
