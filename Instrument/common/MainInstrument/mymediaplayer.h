#pragma once

#include <QAbstractVideoSurface>
#include <QMediaPlayer>
#include <QPointer>

// A media player that a QML VideoOutput can draw: the output, whose source is
// the player, hands its drawing surface over through the property
// "videoSurface", and the player renders into it.
class MyMediaPlayer : public QMediaPlayer
{
    Q_OBJECT
    Q_PROPERTY(QAbstractVideoSurface *videoSurface READ videoSurface WRITE setVideoSurface)
public:
    explicit MyMediaPlayer(QObject *parent = nullptr, QMediaPlayer::Flags flags = QMediaPlayer::Flags());

public slots:
    // Stores the surface (not owned) and, when there is one, makes it the
    // player's video output.
    void setVideoSurface(QAbstractVideoSurface *surface);
    QAbstractVideoSurface *videoSurface();

private:
    QPointer<QAbstractVideoSurface> m_surface;
};
