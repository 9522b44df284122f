/*
 * Tests MediaService by registering its routes on an HttpService started once on a test address,
 * then fetching over real HTTP with QNetworkAccessManager. The service records every file name it
 * looks up. init clears that record, and answers compares it with the expected names: names arrive
 * percent-decoded and are matched whole, while paths outside /media/ and non-GET requests are
 * never looked up. Other tests read the built-in files' bytes directly and check their PNG and
 * uncompressed AVI structure.
 */
#include "httpservice.h"
#include "mediaservice.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtEndian>
#include <QTest>

#include <memory>

// The simulated server box's media folder: GET "/media/<file>" over a real
// socket.
class tst_MediaService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void answers_data();
    void answers();
    void picturesArePng_data();
    void picturesArePng();
    void clipIsAnUncompressedAvi();
    void filesAddedAndRemoved();

private:
    // An answer left at its defaults, with status 0, means no reply arrived within five seconds.
    struct Answer
    {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
    };
    Answer fetch(const QByteArray &path, const QByteArray &method = "GET");

    HttpService m_http;
    MediaService m_media;
    QNetworkAccessManager m_network;
    const QHostAddress m_address {TestAddress::host(TestAddress::MediaService)};
};

// Runs once, so one server and port serve all tests.
void tst_MediaService::initTestCase()
{
    m_media.registerRoutes(&m_http);
    QVERIFY(m_http.start(m_address, TestServerBox::HttpPort));
}

void tst_MediaService::init()
{
    // Clears the lookup record so requests() holds only the current row's lookups.
    m_media.clearRequests();
}

tst_MediaService::Answer tst_MediaService::fetch(const QByteArray &path, const QByteArray &method)
{
    QNetworkRequest request(QUrl::fromEncoded(
        TestServerBox::httpOrigin(TestAddress::MediaService).toLatin1() + path, QUrl::StrictMode));
    // sendCustomRequest lets the same helper send GET or POST. The unique_ptr deletes the reply
    // when fetch returns.
    std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, method));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // Checking isFinished first avoids waiting for a finished signal that was already emitted.
    if (!reply->isFinished() && !finished.wait(5000))
        return {};
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
}

void tst_MediaService::answers_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QStringList>("asked"); // the names the service looked up

    QTest::newRow("boat picture") << QByteArray("/media/boat.png") << QByteArray("GET") << 200
                                  << QByteArray("image/png") << QStringList {"boat.png"};
    QTest::newRow("standby picture") << QByteArray("/media/standby.png") << QByteArray("GET") << 200
                                     << QByteArray("image/png") << QStringList {"standby.png"};
    QTest::newRow("clip") << QByteArray("/media/clip.avi") << QByteArray("GET") << 200
                          << QByteArray("video/x-msvideo") << QStringList {"clip.avi"};
    // %2E decodes to "." and the file is found under its plain name.
    QTest::newRow("encoded name") << QByteArray("/media/boat%2Epng") << QByteArray("GET") << 200
                                  << QByteArray("image/png") << QStringList {"boat.png"};
    QTest::newRow("unknown file") << QByteArray("/media/deck.jpg") << QByteArray("GET") << 404
                                  << QByteArray("text/plain") << QStringList {"deck.jpg"};
    QTest::newRow("no name") << QByteArray("/media/") << QByteArray("GET") << 404 << QByteArray("text/plain")
                             << QStringList {""};
    // The decoded "../media/boat.png" is looked up as one name and not resolved as a path, so it
    // is a 404, like "x/boat.png".
    QTest::newRow("encoded slash") << QByteArray("/media/..%2Fmedia%2Fboat.png") << QByteArray("GET") << 404
                                   << QByteArray("text/plain") << QStringList {"../media/boat.png"};
    QTest::newRow("sub folder") << QByteArray("/media/x/boat.png") << QByteArray("GET") << 404
                                << QByteArray("text/plain") << QStringList {"x/boat.png"};
    QTest::newRow("letter case counts") << QByteArray("/media/Boat.png") << QByteArray("GET") << 404
                                        << QByteArray("text/plain") << QStringList {"Boat.png"};
    // Neither row reaches a lookup, so the expected record is empty.
    QTest::newRow("outside /media/") << QByteArray("/boat.png") << QByteArray("GET") << 404
                                     << QByteArray("text/plain") << QStringList {};
    QTest::newRow("POST") << QByteArray("/media/boat.png") << QByteArray("POST") << 405
                          << QByteArray("text/plain") << QStringList {};
}

void tst_MediaService::answers()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QStringList, asked);

    const Answer answer = fetch(path, method);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.contentType, contentType);
    if (status == 200)
        QCOMPARE(answer.body, m_media.file(asked.value(0)));
    QCOMPARE(m_media.requests(), asked);
}

void tst_MediaService::picturesArePng_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("boat") << QStringLiteral("boat.png");
    QTest::newRow("standby") << QStringLiteral("standby.png");
}

void tst_MediaService::picturesArePng()
{
    QFETCH(QString, name);
    const QByteArray png = m_media.file(name);
    // The 8-byte PNG signature is followed by the first chunk's 4-byte length, so bytes 12 to 15
    // hold its type. IHDR then stores the big-endian width and height at offsets 16 and 20.
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    QCOMPARE(qFromBigEndian<quint32>(png.constData() + 16), 640u);
    QCOMPARE(qFromBigEndian<quint32>(png.constData() + 20), 480u);
}

void tst_MediaService::clipIsAnUncompressedAvi()
{
    const QByteArray avi = m_media.file(QStringLiteral("clip.avi"));
    const auto u32 = [&avi](int at) { return qFromLittleEndian<quint32>(avi.constData() + at); };
    QCOMPARE(avi.left(4), QByteArray("RIFF"));
    // The RIFF size field excludes the 8-byte tag and size, so adding 8 must give the file length.
    QCOMPARE(u32(4) + 8, quint32(avi.size()));
    QCOMPARE(avi.mid(8, 4), QByteArray("AVI "));

    // Main header: 10 frames a second, 20 frames, one stream of 160 x 120.
    const int avih = avi.indexOf("avih");
    QVERIFY(avih > 0);
    // Fields start 8 bytes after the "avih" tag. 100000 microseconds per frame gives 10 fps, and
    // offsets 16, 24, 32 and 36 hold the total frames, streams, width and height.
    QCOMPARE(u32(avih + 8), 100000u);
    QCOMPARE(u32(avih + 8 + 16), 20u);
    QCOMPARE(u32(avih + 8 + 24), 1u);
    QCOMPARE(u32(avih + 8 + 32), 160u);
    QCOMPARE(u32(avih + 8 + 36), 120u);
    const int strf = avi.indexOf("strf");
    // strf holds a bitmap info header: the bit count is at 14 and the compression at 16, where 0
    // means uncompressed RGB.
    QCOMPARE(qFromLittleEndian<quint16>(avi.constData() + strf + 8 + 14), quint16(24)); // bits per pixel
    QCOMPARE(u32(strf + 8 + 16), 0u); // uncompressed

    // Every index entry points at a frame chunk of the frame's size.
    const int movi = avi.indexOf("movi");
    const int idx1 = avi.indexOf("idx1");
    QVERIFY(movi > 0 && idx1 > movi);
    // 20 index entries of 16 bytes each give 320 bytes.
    QCOMPARE(u32(idx1 + 4), 20u * 16);
    for (int frame = 0; frame < 20; ++frame) {
        const int entry = idx1 + 8 + frame * 16;
        QCOMPARE(avi.mid(entry, 4), QByteArray("00db"));
        // Each entry's offset is counted from the "movi" tag. Each frame is 160 × 120 × 3 = 57600
        // bytes.
        const int chunk = movi + int(u32(entry + 8));
        QCOMPARE(avi.mid(chunk, 4), QByteArray("00db"));
        QCOMPARE(u32(chunk + 4), 160u * 120 * 3);
        QCOMPARE(u32(entry + 12), 160u * 120 * 3);
    }
    // The frames differ: the boat sails.
    const int first = movi + int(u32(idx1 + 8 + 8)) + 8;
    const int later = movi + int(u32(idx1 + 8 + 10 * 16 + 8)) + 8;
    QVERIFY(avi.mid(first, 160 * 120 * 3) != avi.mid(later, 160 * 120 * 3));
}

void tst_MediaService::filesAddedAndRemoved()
{
    // A file added at runtime is served under its name with the space sent as %20, and its content
    // type follows from the .avi extension. After removal it is a 404, and both lookups are
    // recorded.
    m_media.setFile(QStringLiteral("my clip.avi"), QByteArray("data"));
    Answer answer = fetch("/media/my%20clip.avi");
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.contentType, QByteArray("video/x-msvideo"));
    QCOMPARE(answer.body, QByteArray("data"));
    m_media.removeFile(QStringLiteral("my clip.avi"));
    answer = fetch("/media/my%20clip.avi");
    QCOMPARE(answer.status, 404);
    QCOMPARE(m_media.requests(), (QStringList {"my clip.avi", "my clip.avi"}));
}

QTEST_GUILESS_MAIN(tst_MediaService)
#include "tst_mediaservice.moc"
