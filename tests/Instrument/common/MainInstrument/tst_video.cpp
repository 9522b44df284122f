/*
 * Tests the video element's decisions without a media backend: it creates its player, playlist and
 * restart timer once, builds the playlist from configured entries, and shows a "no video" label
 * while its player is stopped. The tests also cover restarting after a state change, staying
 * silent while hidden, and the lifetime of what the element owns. One test plays a clip served by
 * the simulator, and only where a backend can decode it. initTestCase starts a simulator thread
 * and an ElementHost that places each element. init clears the captured log and the simulator's
 * recorded media requests, so each test sees only its own.
 */
#include "background.h"
#include "elementfixture.h"
#include "logcapture.h"
#include "mediaentries.h"
#include "mediaservice.h"
#include "mymediaplayer.h"
#include "simthread.h"
#include "smalldataclient.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "video.h"

#include <QMediaPlaylist>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <memory>

using ElementFixture::ElementHost;

namespace {

// Builds the settings map a Video is configured with: the element type plus the list of playlist
// entries under the "Video" key.
QVariantMap videoSettings(const QStringList &entries)
{
    return {{QStringLiteral("Element"), QStringLiteral("Video")}, {QStringLiteral("Video"), entries}};
}

// Stands in for the player on the face: only its state counts there.
class StatePlayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int state READ state NOTIFY stateChanged)
public:
    // Bound by the face through the "state" property; an int is enough because the face compares
    // it against QMediaPlayer state values.
    int state() const { return m_state; }
    // Emits on every call, even when the value is unchanged, so each call re-evaluates the face's
    // bindings.
    void setState(int state)
    {
        m_state = state;
        emit stateChanged();
    }
signals:
    void stateChanged();

private:
    int m_state = 0;
};

} // namespace

// The video element's decisions (playlist, restart timer, lifetime, the face)
// need no media backend; playing the simulator's clip does and is skipped
// where there is none.
class tst_Video : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void playerAndPlaylist();
    void playlistFromEntries();
    void unchangedSettingsKeepThePlaylist();
    void emptyListLeavesThePlayerStopped();
    void noVideoWhileStopped();
    void restartAfterAnyStateChange();
    void restartStartsARunOutPlaylistAgain();
    void restartTimerGoesWithThePlayer();
    void hiddenVideoDoesNotPlay();
    void playsTheClipFromTheSimulator();

private:
    // Returns nullptr when the host cannot place the element, so callers QVERIFY the result before
    // using it.
    std::unique_ptr<Video> makeVideo(const QStringList &entries);
    static void changeState(Video &video, QMediaPlayer::State state);
    static QStringList playlistUrls(const Video &video);

    // Simulator thread started once for the whole test case; lambdas passed to run or get execute
    // against its ServerBoxSim.
    SimThread m_sim;
    const QHostAddress m_address {TestAddress::host(TestAddress::Video)};
    // Created in initTestCase after the simulator is up; makeVideo and the createItem calls depend
    // on it, so no test may run before initTestCase.
    std::unique_ptr<ElementHost> m_host;
    // Created first in initTestCase so that messages from starting the simulator and placing
    // elements are captured as well.
    std::unique_ptr<LogCapture> m_log;
};

void tst_Video::initTestCase()
{
    m_log = std::make_unique<LogCapture>();
    // Test mode, together with the application and organization names below, keeps the standard
    // paths used during the test apart from a real user's.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_video"));
    // Channel entries are turned into RTSP URLs on this encoder address, which playlistFromEntries
    // rebuilds and compares against; cleanupTestCase clears it again.
    setVideoEncoderAddress(QString::fromLatin1(TestAddress::NobodyVideoEncoder));
    TestServerBox::useTestPorts();
    QVERIFY(m_sim.start(m_address, TestServerBox::options()));
    // Points the data client at the simulator, so relative playlist entries resolve to the
    // simulator's HTTP origin.
    smallDataClient::setServerAddress(m_address);
    m_host = std::make_unique<ElementHost>();
    QVERIFY(m_host->root());
}

void tst_Video::init()
{
    m_log->clear();
    // Runs on the simulator's thread; playsTheClipFromTheSimulator counts these requests, so they
    // must start from zero in each test.
    m_sim.run([](ServerBoxSim &sim) { sim.media()->clearRequests(); });
}

void tst_Video::cleanupTestCase()
{
    setVideoEncoderAddress(QString());
}

std::unique_ptr<Video> tst_Video::makeVideo(const QStringList &entries)
{
    auto video = std::make_unique<Video>();
    // The 320 x 240 size is what the element is placed at; a failed placement drops the new
    // element by returning nullptr.
    if (!m_host->place(*video, videoSettings(entries), QSize(320, 240)))
        return nullptr;
    return video;
}

void tst_Video::changeState(Video &video, QMediaPlayer::State state)
{
    // Calls the element's stateChanged slot by name through the meta-object, as the player's
    // signal would, without needing a backend to change state.
    QMetaObject::invokeMethod(&video, "stateChanged", Q_ARG(QMediaPlayer::State, state));
}

QStringList tst_Video::playlistUrls(const Video &video)
{
    QStringList urls;
    // Fully encoded URLs are compared, so a space in an entry shows up as %20.
    for (int i = 0; i < video.playlist()->mediaCount(); ++i)
        urls << video.playlist()->media(i).request().url().toString(QUrl::FullyEncoded);
    return urls;
}

void tst_Video::playerAndPlaylist()
{
    // A fresh element owns nothing until createItem runs, which the two checks below confirm.
    Video video;
    QVERIFY(!video.player());
    QVERIFY(!video.playlist());
    video.createItem(m_host->engine(), m_host->root());
    QVERIFY(video.item());
    MyMediaPlayer *player = video.player();
    QVERIFY(player);
    // Ownership chain: the element owns the player, and the player owns both the playlist and the
    // restart timer, so deleting the player takes them along.
    QCOMPARE(player->parent(), &video);
    QCOMPARE(video.playlist()->parent(), player);
    QCOMPARE(video.restartTimer()->parent(), player);
    QVERIFY(video.restartTimer()->isSingleShot());
    QVERIFY(player->isMuted());
    QCOMPARE(player->playlist(), video.playlist());
    QCOMPARE(video.item()->property("player").value<QObject *>(), player);

    // Every later call does nothing.
    QQuickItem *item = video.item();
    video.createItem(m_host->engine(), m_host->root());
    QCOMPARE(video.player(), player);
    QCOMPARE(video.item(), item);
}

void tst_Video::playlistFromEntries()
{
    // %1 is filled here with the encoder address and %2 is left for the channel number, so
    // channel.arg(2) below yields the URL for a "Channel 2" entry.
    const QString channel = QStringLiteral("rtsp://%1:554/axis-media/media.amp?videocodec=h264&camera=%2")
                                .arg(QLatin1String(TestAddress::NobodyVideoEncoder));
    const QString media = TestServerBox::httpOrigin(TestAddress::Video) + QStringLiteral("/media/");
    const QString elsewhere
        = QStringLiteral("https://%1/deck.mp4").arg(QLatin1String(TestAddress::NobodyMediaHost));
    const auto video
        = makeVideo({"Q7424-R Channel 2", "clip.mp4", "", elsewhere, "file:///etc/passwd", "my clip.avi"});
    QVERIFY(video);
    QCOMPARE(playlistUrls(*video),
             (QStringList {channel.arg(2), media + "clip.mp4", elsewhere, media + "my%20clip.avi"}));
    QCOMPARE(video->playlist()->currentIndex(), 0);
    QVERIFY(video->player()->isMuted());
    // One "Adding" log line for each of the four accepted entries; the refused entry instead gets
    // one "Invalid playlist entry" line, which also holds the only "refused" match.
    QCOMPARE(m_log->startingWith(QStringLiteral("Video: Adding")).size(), 4);
    QVERIFY(m_log->contains(QStringLiteral("Video: Adding QUrl(\"%1clip.mp4\") to playlist.").arg(media)));
    QCOMPARE(m_log->startingWith(QStringLiteral("Invalid playlist entry:")),
             QStringList {QStringLiteral("Invalid playlist entry: QUrl(\"file:///etc/passwd\")")});
    QCOMPARE(m_log->lines().filter(QStringLiteral("refused")).size(), 1);

    // A changed list rebuilds the playlist from its first entry.
    video->configure(videoSettings({"Q7424-R Channel 4"}), 1.0);
    QCOMPARE(playlistUrls(*video), QStringList {channel.arg(4)});
    QCOMPARE(video->playlist()->currentIndex(), 0);
}

void tst_Video::unchangedSettingsKeepThePlaylist()
{
    const QStringList entries {"clip.mp4", "deck.mp4"};
    const auto video = makeVideo(entries);
    QVERIFY(video);
    // Moves off the first entry so that a rebuild, which would return to index 0, can be told
    // apart from a kept playlist.
    video->playlist()->setCurrentIndex(1);
    QSignalSpy removed(video->playlist(), &QMediaPlaylist::mediaRemoved);
    QSignalSpy inserted(video->playlist(), &QMediaPlaylist::mediaInserted);
    m_log->clear();

    // Same entries with a different scale: no media is removed or inserted, the current index
    // stays at 1, and nothing is logged.
    video->configure(videoSettings(entries), 2.5);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(video->playlist()->currentIndex(), 1);
    QVERIFY(m_log->startingWith(QStringLiteral("Video:")).isEmpty());
}

void tst_Video::emptyListLeavesThePlayerStopped()
{
    // Three ways to have nothing to play: an empty list, a list of only empty entries, and no
    // "Video" key at all; each starts from an element that held one clip.
    for (const QVariantMap &settings :
         {videoSettings({}), videoSettings({"", ""}), QVariantMap {{QStringLiteral("Element"), "Video"}}}) {
        const auto video = makeVideo({"clip.mp4"});
        QVERIFY(video);
        video->configure(settings, 1.0);
        QCOMPARE(video->playlist()->mediaCount(), 0);
        QCOMPARE(video->player()->state(), QMediaPlayer::StoppedState);
        // The face's "noVideo" label is shown whenever the player is stopped, which these settings
        // always leave it.
        QVERIFY(video->item()->findChild<QQuickItem *>(QStringLiteral("noVideo"))->isVisible());
    }
}

void tst_Video::noVideoWhileStopped()
{
    Video video;
    video.createItem(m_host->engine(), m_host->root());
    QVERIFY(video.item());
    // Created without placing, so the player stays stopped and the label must be visible from the
    // start.
    const QQuickItem *noVideo = video.item()->findChild<QQuickItem *>(QStringLiteral("noVideo"));
    QVERIFY(noVideo);
    QCOMPARE(noVideo->property("text").toString(), QStringLiteral("No video"));
    QCOMPARE(noVideo->property("color").value<QColor>(), QColor(Qt::red));
    QVERIFY(noVideo->isVisible());

    // The face follows the state of whatever player it is given.
    StatePlayer player;
    // The face accepts any QObject with a notifying "state" property, so StatePlayer can stand in
    // for the real player.
    video.item()->setProperty("player", QVariant::fromValue<QObject *>(&player));
    QVERIFY(noVideo->isVisible());
    player.setState(QMediaPlayer::PlayingState);
    QVERIFY(!noVideo->isVisible());
    // Paused hides the label just as playing does; only the stopped state shows it.
    player.setState(QMediaPlayer::PausedState);
    QVERIFY(!noVideo->isVisible());
    player.setState(QMediaPlayer::StoppedState);
    QVERIFY(noVideo->isVisible());
}

void tst_Video::restartAfterAnyStateChange()
{
    const auto video = makeVideo({"clip.mp4"});
    QVERIFY(video);
    // The restart delay is six seconds by default; the other tests shorten it with
    // setRestartDelay.
    QCOMPARE(Video::RestartDelayMs, 6000);
    for (const QMediaPlayer::State state :
         {QMediaPlayer::StoppedState, QMediaPlayer::PausedState, QMediaPlayer::PlayingState}) {
        // Stopped first so that isActive afterwards proves this state change restarted the timer.
        video->restartTimer()->stop();
        changeState(*video, state);
        QVERIFY(video->restartTimer()->isActive());
        QCOMPARE(video->restartTimer()->interval(), 6000);
    }
    // Each state change is logged with the enum's name, as QDebug prints it.
    QVERIFY(m_log->contains(QStringLiteral("Video: player state changed to QMediaPlayer::StoppedState")));
}

void tst_Video::restartStartsARunOutPlaylistAgain()
{
    const auto video = makeVideo({"clip.mp4", "deck.mp4"});
    QVERIFY(video);
    // 20 ms keeps the QTRY wait short.
    video->setRestartDelay(20);
    video->player()->stop();
    // An index of -1 leaves the playlist with no current entry, which is what the restart must
    // recover from.
    video->playlist()->setCurrentIndex(-1); // as when the last entry has played
    QSignalSpy index(video->playlist(), &QMediaPlaylist::currentIndexChanged);
    changeState(*video, QMediaPlayer::StoppedState);
    // (A backend that cannot play the entries moves on through the list.)
    QTRY_VERIFY(!index.isEmpty() && index.first().first().toInt() == 0);
}

void tst_Video::restartTimerGoesWithThePlayer()
{
    // Not const: the test resets it to destroy the element.
    auto video = makeVideo({"clip.mp4"});
    QVERIFY(video);
    video->setRestartDelay(20);
    changeState(*video, QMediaPlayer::StoppedState);
    // QPointer becomes null when its object is destroyed, which is how the checks below see that
    // resetting the element took the timer, player, playlist and item with it.
    const QPointer<QTimer> timer = video->restartTimer();
    const QPointer<MyMediaPlayer> player = video->player();
    const QPointer<QMediaPlaylist> playlist = video->playlist();
    const QPointer<QQuickItem> item = video->item();
    QVERIFY(timer->isActive());

    video.reset();
    QVERIFY(!timer);
    QVERIFY(!player);
    QVERIFY(!playlist);
    QVERIFY(!item);
    // Waits past the 20 ms delay with an active timer deleted, so a timer left alive would fire
    // into a destroyed element here.
    QTest::qWait(60); // past the delay: nothing may fire
}

void tst_Video::hiddenVideoDoesNotPlay()
{
    const auto video = makeVideo({"clip.mp4"});
    QVERIFY(video);
    video->setRestartDelay(20);

    // The view hides the item of an element it does not place.
    video->item()->setVisible(false);
    QVERIFY(video->player()->state() != QMediaPlayer::PlayingState);
    QVERIFY(!video->restartTimer()->isActive());
    // While hidden, even a stop does not start the restart timer.
    changeState(*video, QMediaPlayer::StoppedState);
    QVERIFY(!video->restartTimer()->isActive());
    // Configured while hidden (a rebuild that does not place it): no play.
    video->player()->stop();
    // A new list configured while hidden still rebuilds the playlist, but the player stays
    // stopped.
    video->configure(videoSettings({"deck.mp4"}), 1.0);
    QCOMPARE(video->player()->state(), QMediaPlayer::StoppedState);

    // Placed again: it plays from the current entry.
    video->playlist()->setCurrentIndex(-1);
    video->item()->setVisible(true);
    QCOMPARE(video->playlist()->currentIndex(), 0);
}

void tst_Video::playsTheClipFromTheSimulator()
{
    // Skips only when the backend reports no support at all; a "maybe" answer still runs the test.
    if (QMediaPlayer::hasSupport(QStringLiteral("video/x-msvideo")) == QMultimedia::NotSupported)
        QSKIP("No media backend here can play AVI video (GStreamer needs gstreamer1.0-plugins-base and "
              "-good: scripts/install-deps); the element's decisions are tested without one");

    const auto video = makeVideo({"clip.avi"});
    QVERIFY(video);
    video->setRestartDelay(200);
    // Buffering can take seconds with a real backend, hence the ten-second timeout.
    QTRY_COMPARE_WITH_TIMEOUT(video->player()->mediaStatus(), QMediaPlayer::BufferedMedia, 10000);
    QCOMPARE(video->player()->state(), QMediaPlayer::PlayingState);
    QVERIFY(!video->item()->findChild<QQuickItem *>(QStringLiteral("noVideo"))->isVisible());
    // The face's video output handed its surface to the player, which draws
    // the clip's 160 x 120 frames into it.
    const QQuickItem *output = video->item()->findChild<QQuickItem *>(QStringLiteral("output"));
    // The output's sourceRect takes the frame size once frames arrive, so a 160 x 120 rect shows
    // the clip really reached the surface.
    QTRY_COMPARE(output->property("sourceRect").toRectF().size(), QSizeF(160, 120));
    QVERIFY(video->player()->videoSurface());
    // The two-second clip runs out, and the list starts over after the delay.
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.get<QStringList>([](ServerBoxSim &sim) {
                                      return sim.media()->requests();
                                  }).count(QStringLiteral("clip.avi"))
                                 >= 2,
                             15000);
}

QTEST_MAIN(tst_Video)
#include "tst_video.moc"
