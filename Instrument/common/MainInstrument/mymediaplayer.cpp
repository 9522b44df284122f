/*
 * Keeps the surface a QML VideoOutput hands over and routes the player's video into it.
 */
#include "mymediaplayer.h"

MyMediaPlayer::MyMediaPlayer(QObject *parent, QMediaPlayer::Flags flags)
    : QMediaPlayer(parent, flags)
{
}

void MyMediaPlayer::setVideoSurface(QAbstractVideoSurface *surface)
{
    // The QPointer becomes null on its own if the surface is destroyed, so the getter never
    // returns a dangling pointer.
    m_surface = surface;
    if (surface)
        setVideoOutput(surface);
}

QAbstractVideoSurface *MyMediaPlayer::videoSurface()
{
    return m_surface;
}
