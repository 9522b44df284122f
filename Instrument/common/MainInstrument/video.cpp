#include "video.h"

#include "mediaentries.h"
#include "mymediaplayer.h"
#include "smalldataclient.h"

#include <QDebug>
#include <QMediaContent>
#include <QMediaPlaylist>
#include <QQuickItem>
#include <QTimer>

Video::Video(QObject *parent)
    : AbstractElement(QStringLiteral("qrc:/QML/Video/video.qml"), parent)
{
}

Video::~Video()
{
    // The item outlives this part of the element (the base deletes it): it
    // must not call back. The player goes first, and the playlist and the
    // restart timer with it.
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
    if (m_player) {
        disconnect(m_player, nullptr, this, nullptr);
        disconnect(m_playlist, nullptr, this, nullptr);
        delete m_player;
    }
}

void Video::createItem(QQmlEngine *engine, QQuickItem *root)
{
    if (m_playlist)
        return;
    m_player = new MyMediaPlayer(
        this, QMediaPlayer::Flags(QMediaPlayer::StreamPlayback | QMediaPlayer::VideoSurface));
    connect(m_player, &QMediaPlayer::stateChanged, this, &Video::stateChanged);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &Video::mediaStatusChanged);
    m_restartTimer = new QTimer(m_player);
    m_restartTimer->setSingleShot(true);
    connect(m_restartTimer, &QTimer::timeout, this, &Video::restart);
    m_playlist = new QMediaPlaylist(m_player);
    connect(m_playlist, &QMediaPlaylist::currentIndexChanged, this, &Video::playListIndexChanged);
    m_player->setPlaylist(m_playlist);
    m_player->setMuted(true);

    AbstractElement::createItem(engine, root);
    if (!m_item)
        return;
    qRegisterMetaType<QMediaPlayer *>();
    m_item->setProperty("player", QVariant::fromValue<QMediaPlayer *>(m_player));
    connect(m_item, &QQuickItem::visibleChanged, this, &Video::itemVisibilityChanged);
}

void Video::configure(const ElementConfig &config, double textSizeFactor)
{
    Q_UNUSED(textSizeFactor)
    if (config == m_config)
        return;
    if (!m_playlist) {
        qWarning() << "Video: configured before its item was created";
        return;
    }
    m_config = config;

    m_playlist->clear();
    const QString encoder = videoEncoderAddress();
    const QHostAddress server = smallDataClient::serverAddress();
    const QStringList entries = config.value(QStringLiteral("Video")).toStringList();
    for (const QString &entry : entries) {
        if (entry.isEmpty())
            continue;
        const QUrl url = resolveVideoEntry(entry, encoder, server);
        if (!url.isEmpty() && m_playlist->addMedia(QMediaContent(url)))
            qDebug() << "Video: Adding" << url << "to playlist.";
        else
            qDebug() << "Invalid playlist entry:" << (url.isEmpty() ? QUrl(entry, QUrl::TolerantMode) : url);
    }

    if (m_playlist->isEmpty()) {
        m_restartTimer->stop();
        m_player->stop();
        return;
    }
    m_playlist->setCurrentIndex(0);
    if (isShown())
        m_player->play();
}

void Video::setRestartDelay(int ms)
{
    m_restartDelay = ms;
}

void Video::stateChanged(QMediaPlayer::State state)
{
    qDebug() << "Video: player state changed to" << state;
    // A later play() changes nothing for a playing player, resumes a paused
    // one and starts a stopped one again.
    if (isShown())
        m_restartTimer->start(m_restartDelay);
}

void Video::mediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    qDebug() << "Video: media status changed to" << status;
}

void Video::playListIndexChanged(int index)
{
    Q_UNUSED(index)
}

bool Video::isShown() const
{
    return m_item && m_item->isVisible();
}

void Video::itemVisibilityChanged()
{
    if (isShown()) {
        restart();
        return;
    }
    // Not placed by the view: stop playing. Paused rather than stopped, so
    // that a rebuild that places it again goes on where it was; stopped when
    // there is nothing loaded to pause.
    m_restartTimer->stop();
    if (m_player->state() == QMediaPlayer::PlayingState)
        m_player->pause();
    if (m_player->state() == QMediaPlayer::PlayingState)
        m_player->stop();
}

void Video::restart()
{
    if (!isShown() || m_playlist->isEmpty())
        return;
    // A playlist that ran out has no current entry: start it from the first.
    if (m_playlist->currentIndex() < 0)
        m_playlist->setCurrentIndex(0);
    m_player->play();
}
