#pragma once

#include "valuerequest.h"

#include <QHash>
#include <QObject>
#include <QVector>

class QLabel;
class QTimer;
class QWidget;
class smallDataClient;

// The page's live-value client asking for the requests in order, polled from
// now on every periodMs by a timer of the page; *timer, when asked for,
// receives that timer.
smallDataClient *pollLiveValues(QWidget *page, const QVector<ValueRequest> &requests, int periodMs,
                                QTimer **timer = nullptr);

// The live readings of a calibration page: one label per value, filled by
// the page's own value channel, polled by its timer (both children of the
// page). The page connects the channel's ServerValue to its readData and
// hands the reply to show().
class LiveLines : public QObject
{
    Q_OBJECT
public:
    struct Line
    {
        int dataId;
        int unit;
        const char *label;
        int decimals;
        int flag = 1;
    };

    // Requests the values in the order given, each with its flag.
    LiveLines(QWidget *page, const QVector<Line> &lines, int periodMs = 200);

    QLabel *label(int dataId) const { return m_labels.value(dataId); }
    smallDataClient *client() const { return m_client; }

    // Shows a reply in its line; false for a value that is not one of them.
    bool show(const Response &res) const;

private:
    QVector<Line> m_lines;
    QHash<int, QLabel *> m_labels;
    smallDataClient *m_client = nullptr;
    QTimer *m_timer = nullptr;
};
