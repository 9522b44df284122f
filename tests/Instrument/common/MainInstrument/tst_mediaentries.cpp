#include "mediaentries.h"

#include "logcapture.h"
#include "serverports.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

// Where the picture and video elements fetch what their settings name.
class tst_MediaEntries : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void videoEntries_data();
    void videoEntries();
    void pictureEntries_data();
    void pictureEntries();
    void refusalLoggedWithoutUserInfo_data();
    void refusalLoggedWithoutUserInfo();
    void encoderAddressIsASettingWithoutDefault();
    void httpPortIsASetting_data();
    void httpPortIsASetting();
};

void tst_MediaEntries::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_mediaentries"));
    QSettings().clear();
}

namespace {

void addEntryColumns()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("expected"); // empty: refused with a log line
}

void expectRefusal(const QString &expected)
{
    if (expected.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused|encoder address")));
}

} // namespace

void tst_MediaEntries::videoEntries_data()
{
    addEntryColumns();
    QTest::addColumn<QString>("encoder");

    const QString rtsp
        = QStringLiteral("rtsp://192.168.1.90:554/axis-media/media.amp?videocodec=h264&camera=%1");
    for (int channel = 1; channel <= 4; ++channel)
        QTest::newRow(qPrintable(QStringLiteral("channel %1").arg(channel)))
            << QStringLiteral("Q7424-R Channel %1").arg(channel) << "10.0.0.5" << rtsp.arg(channel)
            << "192.168.1.90";
    QTest::newRow("encoder by name")
        << "Q7424-R Channel 2"
        << "10.0.0.5"
        << "rtsp://encoder.boat:554/axis-media/media.amp?videocodec=h264&camera=2"
        << "encoder.boat";
    QTest::newRow("encoder IPv6") << "Q7424-R Channel 3"
                                  << "10.0.0.5"
                                  << "rtsp://[fd00::7]:554/axis-media/media.amp?videocodec=h264&camera=3"
                                  << "fd00::7";
    QTest::newRow("no encoder address") << "Q7424-R Channel 1"
                                        << "10.0.0.5"
                                        << ""
                                        << "";
    QTest::newRow("encoder address with a path") << "Q7424-R Channel 1"
                                                 << "10.0.0.5"
                                                 << ""
                                                 << "10.0.0.9/evil?x=";
    QTest::newRow("channel name in other case is a file") << "q7424-r channel 2"
                                                          << "10.0.0.5"
                                                          << "http://10.0.0.5/media/q7424-r%20channel%202"
                                                          << "192.168.1.90";
    QTest::newRow("channel 5 is a file") << "Q7424-R Channel 5"
                                         << "10.0.0.5"
                                         << "http://10.0.0.5/media/Q7424-R%20Channel%205"
                                         << "192.168.1.90";
    QTest::newRow("file") << "clip.mp4"
                          << "10.0.0.5"
                          << "http://10.0.0.5/media/clip.mp4"
                          << "";
    QTest::newRow("file, IPv6 server") << "clip.mp4"
                                       << "fd00::1"
                                       << "http://[fd00::1]/media/clip.mp4"
                                       << "";
    QTest::newRow("http URL") << "http://cams.example/deck.mp4?x=1"
                              << "10.0.0.5"
                              << "http://cams.example/deck.mp4?x=1"
                              << "";
    QTest::newRow("https URL") << "https://cams.example/deck.mp4"
                               << "10.0.0.5"
                               << "https://cams.example/deck.mp4"
                               << "";
    QTest::newRow("rtsp URL") << "rtsp://10.0.0.20:8554/live"
                              << "10.0.0.5"
                              << "rtsp://10.0.0.20:8554/live"
                              << "";
    QTest::newRow("scheme in capitals") << "HTTP://cams.example/a.mp4"
                                        << "10.0.0.5"
                                        << "http://cams.example/a.mp4"
                                        << "";
    QTest::newRow("file URL") << "file:///etc/passwd"
                              << "10.0.0.5"
                              << ""
                              << "";
    QTest::newRow("ftp URL") << "ftp://10.0.0.5/a.mp4"
                             << "10.0.0.5"
                             << ""
                             << "";
    QTest::newRow("qrc URL") << "qrc://QML/instrument.qml"
                             << "10.0.0.5"
                             << ""
                             << "";
    QTest::newRow("http without host") << "http:///media/a.mp4"
                                       << "10.0.0.5"
                                       << ""
                                       << "";
    QTest::newRow("not a URL with ://") << "://clip.mp4"
                                        << "10.0.0.5"
                                        << ""
                                        << "";
}

void tst_MediaEntries::videoEntries()
{
    QFETCH(QString, entry);
    QFETCH(QString, server);
    QFETCH(QString, encoder);
    QFETCH(QString, expected);

    expectRefusal(expected);
    const QUrl url = resolveVideoEntry(entry, encoder, QHostAddress(server));
    QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
}

void tst_MediaEntries::pictureEntries_data()
{
    addEntryColumns();

    QTest::newRow("Boat Image") << "Boat Image"
                                << "10.0.0.5"
                                << "http://10.0.0.5/media/boat.png";
    QTest::newRow("Standby Image") << "Standby Image"
                                   << "10.0.0.5"
                                   << "http://10.0.0.5/media/standby.png";
    QTest::newRow("standard name in other case is a file") << "boat image"
                                                           << "10.0.0.5"
                                                           << "http://10.0.0.5/media/boat%20image";
    QTest::newRow("file") << "deck.jpg"
                          << "10.0.0.5"
                          << "http://10.0.0.5/media/deck.jpg";
    QTest::newRow("URL") << "http://pics.example/a%20b.png"
                         << "10.0.0.5"
                         << "http://pics.example/a%20b.png";
    // File names stay one segment below /media/.
    QTest::newRow("parent folder") << "../secret.png"
                                   << "10.0.0.5"
                                   << "http://10.0.0.5/media/..%2Fsecret.png";
    QTest::newRow("absolute path") << "/etc/passwd"
                                   << "10.0.0.5"
                                   << "http://10.0.0.5/media/%2Fetc%2Fpasswd";
    QTest::newRow("backslash") << "..\\x.png"
                               << "10.0.0.5"
                               << "http://10.0.0.5/media/..%5Cx.png";
    QTest::newRow("query and fragment") << "a?b#c.png"
                                        << "10.0.0.5"
                                        << "http://10.0.0.5/media/a%3Fb%23c.png";
    QTest::newRow("percent") << "100%25.png"
                             << "10.0.0.5"
                             << "http://10.0.0.5/media/100%2525.png";
    QTest::newRow("not ASCII") << QStringLiteral("B\u00fcrger.png") << "10.0.0.5"
                               << "http://10.0.0.5/media/B%C3%BCrger.png";
    QTest::newRow("no scheme, a colon") << "qrc:/QML/x.png"
                                        << "10.0.0.5"
                                        << "http://10.0.0.5/media/qrc%3A%2FQML%2Fx.png";
    QTest::newRow("dot") << "."
                         << "10.0.0.5"
                         << "";
    QTest::newRow("dot dot") << ".."
                             << "10.0.0.5"
                             << "";
    QTest::newRow("file URL") << "file:///home/user/a.png"
                              << "10.0.0.5"
                              << "";
    QTest::newRow("data URL") << "data://image/png;base64,AAAA"
                              << "10.0.0.5"
                              << "";
    QTest::newRow("javascript") << "javascript://x%0Aalert(1)"
                                << "10.0.0.5"
                                << "";
}

void tst_MediaEntries::pictureEntries()
{
    QFETCH(QString, entry);
    QFETCH(QString, server);
    QFETCH(QString, expected);

    expectRefusal(expected);
    const QUrl url = resolvePictureEntry(entry, QHostAddress(server));
    QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    if (!expected.isEmpty() && !entry.contains(QLatin1String("://")))
        QVERIFY(url.path(QUrl::FullyEncoded).lastIndexOf(QLatin1Char('/')) == 6); // "/media/<one segment>"
}

// The refusal's log line names the entry without what may be a camera's
// user name and password.
void tst_MediaEntries::refusalLoggedWithoutUserInfo_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("logged");
    QTest::newRow("URL with user info") << "ftp://viewer:s3cret@10.0.0.5/a.mp4"
                                        << "ftp://10.0.0.5/a.mp4";
    QTest::newRow("not a URL, with an @") << "://viewer:s3cret@cam.boat/a.mp4"
                                          << "...@cam.boat/a.mp4";
    QTest::newRow("no user info") << "file:///etc/passwd"
                                  << "file:///etc/passwd";
}

void tst_MediaEntries::refusalLoggedWithoutUserInfo()
{
    QFETCH(QString, entry);
    QFETCH(QString, logged);
    LogCapture log;
    expectRefusal(QString());
    QVERIFY(resolveVideoEntry(entry, QString(), QHostAddress(QStringLiteral("10.0.0.5"))).isEmpty());
    QCOMPARE(log.warnings(),
             QStringList {QStringLiteral("Media entry refused (only http, https and rtsp URLs are used): ")
                          + logged});
}

void tst_MediaEntries::encoderAddressIsASettingWithoutDefault()
{
    QCOMPARE(videoEncoderAddress(), QString());
    setVideoEncoderAddress(QStringLiteral("192.168.1.90"));
    QCOMPARE(QSettings().value(QStringLiteral("Video/EncoderAddress")).toString(),
             QStringLiteral("192.168.1.90"));
    QCOMPARE(videoEncoderAddress(), QStringLiteral("192.168.1.90"));
    setVideoEncoderAddress(QString());
    QVERIFY(!QSettings().contains(QStringLiteral("Video/EncoderAddress")));
    QCOMPARE(videoEncoderAddress(), QString());
}

void tst_MediaEntries::httpPortIsASetting_data()
{
    QTest::addColumn<QVariant>("setting"); // invalid: not set
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("warns");

    const QString boat = QStringLiteral("http://10.0.0.5%1/media/boat.png");
    QTest::newRow("not set") << QVariant() << "10.0.0.5" << boat.arg(QString()) << false;
    QTest::newRow("80") << QVariant(80) << "10.0.0.5" << boat.arg(QString()) << false;
    QTest::newRow("8080") << QVariant(8080) << "10.0.0.5" << boat.arg(":8080") << false;
    QTest::newRow("as text from the file") << QVariant("8080") << "10.0.0.5" << boat.arg(":8080") << false;
    QTest::newRow("IPv6 server") << QVariant(8080) << "fe80::1"
                                 << "http://[fe80::1]:8080/media/boat.png" << false;
    QTest::newRow("0 is no port") << QVariant(0) << "10.0.0.5" << boat.arg(QString()) << true;
    QTest::newRow("beyond 65535") << QVariant(65536) << "10.0.0.5" << boat.arg(QString()) << true;
    QTest::newRow("not a number") << QVariant("http") << "10.0.0.5" << boat.arg(QString()) << true;
}

void tst_MediaEntries::httpPortIsASetting()
{
    QFETCH(QVariant, setting);
    QFETCH(QString, server);
    QFETCH(QString, expected);
    QFETCH(bool, warns);

    if (setting.isValid())
        QSettings().setValue(ServerPorts::httpPortKey(), setting);
    else
        QSettings().remove(ServerPorts::httpPortKey());
    if (warns)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Setting \"Network/HttpPort\" is no port")));
    QCOMPARE(
        resolvePictureEntry(QStringLiteral("Boat Image"), QHostAddress(server)).toString(QUrl::FullyEncoded),
        expected);
    QSettings().remove(ServerPorts::httpPortKey());
}

QTEST_GUILESS_MAIN(tst_MediaEntries)
#include "tst_mediaentries.moc"
