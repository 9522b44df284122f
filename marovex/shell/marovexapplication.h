#pragma once

#include <QApplication>

// Marovex's application object. Every event runs as a run of the server
// session (ServerSession::Run): one that began now, or, for an event of a
// page, menu or window that has closed, one whose calls are refused. A
// window shown by an event's code belongs to the
// receiver of that event; a box shown by code whose run is stale is not left
// for the user: it is rejected, since what it would report or ask belongs to
// a page or server that has gone.
class MarovexApplication : public QApplication
{
    Q_OBJECT
public:
    MarovexApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    void windowShown(QWidget *window);
};
