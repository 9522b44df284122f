#pragma once

#include "abstractelement.h"

#include <QMediaPlayer>

class MyMediaPlayer;
class QMediaPlaylist;
class QTimer;

// The video element: plays, muted, a playlist of media from the server's
// media folder, other URLs and the channels of the video encoder. A stopped
// player is started again after the restart delay, so that a playlist that
// ran out starts over and a broken stream is tried again. While its item is
// hidden (a build of the view did not place it) the element does not play.
class Video : public AbstractElement
{
    Q_OBJECT
public:
    static constexpr int RestartDelayMs = 6000;

    explicit Video(QObject *parent = nullptr);
    ~Video() override;

    void createItem(QQmlEngine *engine, QQuickItem *root) override;
    void configure(const ElementConfig &config, double textSizeFactor) override;

    // Null until the first createItem.
    MyMediaPlayer *player() const { return m_player; }
    QMediaPlaylist *playlist() const { return m_playlist; }
    // The restart timer is a child of the player and goes with it.
    QTimer *restartTimer() const { return m_restartTimer; }
    void setRestartDelay(int ms);

private slots:
    void stateChanged(QMediaPlayer::State state);
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void playListIndexChanged(int index);

private:
    bool isShown() const;
    void itemVisibilityChanged();
    void restart();

    MyMediaPlayer *m_player = nullptr;
    QMediaPlaylist *m_playlist = nullptr;
    QTimer *m_restartTimer = nullptr;
    int m_restartDelay = RestartDelayMs;
};
