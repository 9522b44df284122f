/*
 * Tests the Picture element against a simulated server box that is started once and serves a media
 * folder. Each case places a Picture through the shared ElementHost, then reads the face's
 * properties and its named children (image, noPicture, retry), the captured log and the media
 * folder's request list. initTestCase must run first, because the log capture, test ports,
 * simulator, client server address and host are all set up there. init then empties the log and
 * the request list and removes later.png, so each case starts with no counted requests and no
 * later.png file.
 */
#include "background.h"
#include "elementfixture.h"
#include "logcapture.h"
#include "mediaservice.h"
#include "picture.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

using ElementFixture::ElementHost;
using ElementFixture::settings;

namespace {

// Integer values of the image child's status property. The log lines "Image status changed to 1"
// and "to 3" match Ready and Error.
enum ImageStatus { Null = 0, Ready = 1, Loading = 2, Error = 3 };

} // namespace

// The picture element against the simulated server box's media folder.
class tst_Picture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void configure_data();
    void configure();
    void unchangedSettingsSetNothing();
    void emptyListKeepsThePicture();
    void loadsOverHttpAndFetchesAnew();
    void fitAndStretch();
    void retriesUntilLoaded();
    void noPictureBeforeAnySource();
    void dayScheme();

private:
    // Returns null when the host cannot place the element, so callers QVERIFY the pointer before
    // use. The size defaults to 300 x 200.
    std::unique_ptr<Picture> makePicture(const QVariantMap &config, QSize size = QSize(300, 200));
    QStringList mediaRequests();
    // Looks up a QQuickItem by objectName anywhere below the element's root item.
    static QQuickItem *child(const Picture &picture, const char *name);
    // True while the QObject named retry reports running, that is while failed or missing loads
    // are being tried again.
    static bool retrying(const Picture &picture);
    // Reads the image child's status as an int for comparison with ImageStatus.
    static int status(const Picture &picture) { return child(picture, "image")->property("status").toInt(); }

    // run executes a lambda against the ServerBoxSim, and get returns that lambda's result.
    SimThread m_sim;
    // The picture test's own address, given both to the simulator and to smallDataClient.
    const QHostAddress m_address {TestAddress::host(TestAddress::Picture)};
    std::unique_ptr<ElementHost> m_host;
    std::unique_ptr<LogCapture> m_log; // made once the test logger is in place
    // Prefix that every media-folder source gets. For example, the Boat Image entry becomes
    // m_media + "boat.png".
    const QString m_media = TestServerBox::httpOrigin(TestAddress::Picture) + QStringLiteral("/media/");
};

// The test ports are selected before the simulator starts with TestServerBox::options(). The
// client is pointed at the same address before any element is made.
void tst_Picture::initTestCase()
{
    m_log = std::make_unique<LogCapture>();
    TestServerBox::useTestPorts();
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
    smallDataClient::setServerAddress(m_address);
    m_host = std::make_unique<ElementHost>();
    QVERIFY(m_host->root());
}

// Counts in loadsOverHttpAndFetchesAnew and retriesUntilLoaded read the request list.
// retriesUntilLoaded also needs later.png to be missing at its start, because it adds that file
// itself.
void tst_Picture::init()
{
    m_log->clear();
    m_sim.run([](ServerBoxSim &sim) {
        sim.media()->clearRequests();
        sim.media()->removeFile(QStringLiteral("later.png"));
    });
}

// The caller owns the returned Picture. If placing fails, the Picture is destroyed on return and
// null comes back instead.
std::unique_ptr<Picture> tst_Picture::makePicture(const QVariantMap &config, QSize size)
{
    auto picture = std::make_unique<Picture>();
    if (!m_host->place(*picture, config, size))
        return nullptr;
    return picture;
}

// Each fetch from the media folder adds the requested file name once, so counting a name counts
// its fetches.
QStringList tst_Picture::mediaRequests()
{
    return m_sim.get<QStringList>([](ServerBoxSim &sim) { return sim.media()->requests(); });
}

QQuickItem *tst_Picture::child(const Picture &picture, const char *name)
{
    return picture.item()->findChild<QQuickItem *>(QLatin1String(name));
}

bool tst_Picture::retrying(const Picture &picture)
{
    return picture.item()->findChild<QObject *>(QStringLiteral("retry"))->property("running").toBool();
}

// Each row gives the settings, the imageSource the face is expected to get, and the expected
// stretch flag. In the first row the empty entry is skipped and Standby Image maps to m_media +
// "standby.png". The Boat Image row shows that only the first usable entry is taken.
void tst_Picture::configure_data()
{
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<QString>("imageSource"); // as the face gets it
    QTest::addColumn<bool>("stretch");

    const QString media = m_media;
    QTest::newRow("empty entry, then Standby Image")
        << settings({{"Picture", QStringList {"", "Standby Image"}}}) << media + "standby.png" << false;
    QTest::newRow("file, then Boat Image never used")
        << settings({{"Picture", QStringList {"deck.jpg", "Boat Image"}}, {"Stretch", true}})
        << media + "deck.jpg" << true;
    QTest::newRow("full URL unchanged")
        << settings({{"Picture",
                      QVariantList {QStringLiteral("https://%1/sail%20plan.png")
                                        .arg(QLatin1String(TestAddress::NobodyMediaHost))}}})
        << QStringLiteral("https://%1/sail%20plan.png").arg(QLatin1String(TestAddress::NobodyMediaHost))
        << false;
    // The slashes come back percent-encoded as %2F, so the whole name stays one path segment below
    // /media/.
    QTest::newRow("file name kept below /media/") << settings({{"Picture", QStringList {"../../etc/passwd"}}})
                                                  << media + "..%2F..%2Fetc%2Fpasswd" << false;
    QTest::newRow("no Picture key") << settings({{"Stretch", false}}) << "" << false;
    QTest::newRow("only empty entries")
        << settings({{"Picture", QStringList {"", ""}}, {"Stretch", true}}) << "" << true;
    // A file URL leaves imageSource empty and is logged once as refused; configure checks that log
    // line.
    QTest::newRow("file URL refused")
        << settings({{"Picture", QStringList {"file:///etc/hostname"}}}) << "" << false;
}

// Besides the two face properties, this checks that config() hands back the map unchanged. It also
// checks the log: exactly one line beginning "imageSource QUrl" when a source is set, and no line
// mentioning imageSource otherwise.
void tst_Picture::configure()
{
    QFETCH(QVariantMap, config);
    QFETCH(QString, imageSource);
    QFETCH(bool, stretch);

    const auto picture = makePicture(config);
    QVERIFY(picture);
    QCOMPARE(picture->item()->property("imageSource").toString(), imageSource);
    QCOMPARE(picture->item()->property("stretch").toBool(), stretch);
    QCOMPARE(picture->config(), config);
    if (imageSource.isEmpty()) {
        QVERIFY(m_log->lines().filter(QStringLiteral("imageSource")).isEmpty());
    } else {
        QCOMPARE(m_log->lines().filter(QRegularExpression(QStringLiteral("^imageSource QUrl"))).size(), 1);
    }
    if (config.value(QStringLiteral("Picture"))
            .toStringList()
            .contains(QStringLiteral("file:///etc/hostname")))
        QCOMPARE(m_log->lines().filter(QStringLiteral("refused")).size(), 1);
}

// The face properties are overwritten by hand and then the same settings are applied again.
// Because the marker values survive, configure writes nothing to the face when the map is equal to
// the current one.
void tst_Picture::unchangedSettingsSetNothing()
{
    const QVariantMap config = settings({{"Picture", QStringList {"Boat Image"}}, {"Stretch", true}});
    const auto picture = makePicture(config);
    QVERIFY(picture);
    picture->item()->setProperty("imageSource", QStringLiteral("marker"));
    picture->item()->setProperty("stretch", false);
    picture->configure(config, 2.0);
    QCOMPARE(picture->item()->property("imageSource").toString(), QStringLiteral("marker"));
    QCOMPARE(picture->item()->property("stretch").toBool(), false);
}

// An empty Picture list keeps the earlier source but still applies Stretch. The refused file URL
// keeps the source too, while Stretch, absent from that map, goes back to false.
void tst_Picture::emptyListKeepsThePicture()
{
    const auto picture = makePicture(settings({{"Picture", QStringList {"Boat Image"}}}));
    QVERIFY(picture);
    picture->configure(settings({{"Picture", QStringList()}, {"Stretch", true}}), 1.0);
    QCOMPARE(picture->item()->property("imageSource").toString(), m_media + "boat.png");
    QCOMPARE(picture->item()->property("stretch").toBool(), true);
    // A refused entry changes nothing either.
    picture->configure(settings({{"Picture", QStringList {"file:///etc/hostname"}}}), 1.0);
    QCOMPARE(picture->item()->property("imageSource").toString(), m_media + "boat.png");
    QCOMPARE(picture->item()->property("stretch").toBool(), false);
}

void tst_Picture::loadsOverHttpAndFetchesAnew()
{
    const QVariantMap config = settings({{"Picture", QStringList {"Boat Image"}}});
    const auto first = makePicture(config);
    QVERIFY(first);
    // QTRY_COMPARE polls until the image reaches Ready, so the fetch has finished before requests
    // are counted.
    QTRY_COMPARE(status(*first), int(Ready));
    // A fetch started by an element of an earlier case may still land here;
    // what counts is that each new element fetches the picture once more.
    const int fetched = mediaRequests().count(QStringLiteral("boat.png"));
    QVERIFY(fetched >= 1);
    QVERIFY(!child(*first, "noPicture")->isVisible());
    QVERIFY(!retrying(*first));
    // Decoded at its own size: the 2560 cap never scales a picture up.
    const QQuickItem *image = child(*first, "image");
    QCOMPARE(QSizeF(image->implicitWidth(), image->implicitHeight()), QSizeF(640, 480));
    // The Ready change is logged exactly once for this source.
    QCOMPARE(
        m_log->lines().filter(QStringLiteral("Image status changed to 1 for ") + m_media + "boat.png").size(),
        1);

    // Not cached: the same picture in a second element is fetched again.
    const auto second = makePicture(config);
    QVERIFY(second);
    QTRY_COMPARE(status(*second), int(Ready));
    // Exactly one more boat.png request than before shows that the second element fetched the file
    // itself.
    QCOMPARE(mediaRequests().count(QStringLiteral("boat.png")), fetched + 1);
}

void tst_Picture::fitAndStretch()
{
    // Placed at 302 x 202, the image is fitted into 300 x 200, which leaves one pixel on each
    // side. A 4:3 picture at height 200 is 266.67 wide, and its centre is at 1 + 300 / 2 = 151
    // with y at 1.
    const auto picture = makePicture(settings({{"Picture", QStringList {"Standby Image"}}}), QSize(302, 202));
    QVERIFY(picture);
    QTRY_COMPARE(status(*picture), int(Ready));
    const QQuickItem *image = child(*picture, "image");
    // Fitted into 300 x 200 with the 4:3 aspect kept, centred.
    QCOMPARE(QSizeF(image->width(), image->height()), QSizeF(266.6666666666667, 200));
    QCOMPARE(image->x() + image->width() / 2, 151.0);
    QCOMPARE(image->y(), 1.0);

    // Stretch fills the full 300 x 200. The source is unchanged, so status is Ready immediately,
    // without a QTRY wait.
    picture->configure(settings({{"Picture", QStringList {"Standby Image"}}, {"Stretch", true}}), 1.0);
    QCOMPARE(QSizeF(image->width(), image->height()), QSizeF(300, 200));
    QCOMPARE(status(*picture), int(Ready));
}

// Created and shown in two steps so the retry interval can be cut from its default 12000 to 100
// before the first load. makePicture would place it in one call.
void tst_Picture::retriesUntilLoaded()
{
    auto picture = std::make_unique<Picture>();
    QVERIFY(m_host->create(*picture));
    QCOMPARE(picture->item()->property("retryInterval").toInt(), 12000);
    picture->item()->setProperty("retryInterval", 100);
    m_host->show(*picture, settings({{"Picture", QStringList {"later.png"}}}), QSize(300, 200));

    // later.png is missing, so the load ends in Error, the No picture text shows and the retry
    // timer runs.
    QTRY_COMPARE(status(*picture), int(Error));
    QVERIFY(child(*picture, "noPicture")->isVisible());
    QCOMPARE(child(*picture, "noPicture")->property("text").toString(), QStringLiteral("No picture"));
    QVERIFY(retrying(*picture));
    QVERIFY(!m_log->lines()
                 .filter(QStringLiteral("Image status changed to 3 for ") + m_media + "later.png")
                 .isEmpty());
    // Tried again and again while the file is missing ...
    QTRY_VERIFY(mediaRequests().count(QStringLiteral("later.png")) >= 3);
    QTRY_VERIFY(child(*picture, "noPicture")->isVisible()); // hidden only while a try loads

    // ... and shown once it is there.
    const QByteArray boat = m_sim.get<QByteArray>(
        [](ServerBoxSim &sim) { return sim.media()->file(QStringLiteral("boat.png")); });
    m_sim.run([boat](ServerBoxSim &sim) { sim.media()->setFile(QStringLiteral("later.png"), boat); });
    QTRY_COMPARE(status(*picture), int(Ready));
    QVERIFY(!child(*picture, "noPicture")->isVisible());
    QVERIFY(!retrying(*picture));
    // After Ready, 300 ms (three of the shortened intervals) pass with no new request, so the
    // retry timer really stopped.
    const int requests = mediaRequests().size();
    QTest::qWait(300);
    QCOMPARE(mediaRequests().size(), requests);
}

// With no Picture key the image stays Null and the placeholder shows. The retry timer runs at its
// default 12000 interval, yet nothing is fetched from the media folder.
void tst_Picture::noPictureBeforeAnySource()
{
    const auto picture = makePicture(settings({{"Stretch", true}}));
    QVERIFY(picture);
    QCOMPARE(status(*picture), int(Null));
    QVERIFY(child(*picture, "noPicture")->isVisible());
    QCOMPARE(picture->item()->findChild<QObject *>(QStringLiteral("retry"))->property("interval").toInt(),
             12000);
    QVERIFY(retrying(*picture));
    QVERIFY(mediaRequests().isEmpty());
}

// The border is white before any background is set, and turns black, with bgmode day, after
// setBackground(Day).
void tst_Picture::dayScheme()
{
    const auto picture = makePicture(settings({{"Picture", QStringList {"Boat Image"}}}));
    QVERIFY(picture);
    QCOMPARE(picture->item()->property("border").value<QObject *>()->property("color").value<QColor>(),
             QColor(Qt::white));
    picture->setBackground(Day);
    QCOMPARE(picture->item()->property("bgmode").toString(), QStringLiteral("day"));
    QCOMPARE(picture->item()->property("border").value<QObject *>()->property("color").value<QColor>(),
             QColor(Qt::black));
}

// QTEST_MAIN supplies main and runs every private slot as a test. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_Picture)
#include "tst_picture.moc"
