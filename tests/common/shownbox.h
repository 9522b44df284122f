#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

// True when the box is on the screen and stays there. Marovex rejects a box
// of a page or server that has gone by a queued call, posted as the box is
// shown: it is delivered here first, so that a test never takes a box for
// shown that the program is about to take away.
inline bool shownBox(QWidget *box)
{
    if (!box || !box->isVisible())
        return false;
    const QPointer<QWidget> watched(box);
    QCoreApplication::sendPostedEvents(box, QEvent::MetaCall);
    return watched && watched->isVisible();
}
