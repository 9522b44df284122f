/*
 * Builds a calibration page's live readouts. pollLiveValues makes a value client owned by the page
 * and a page timer that makes the client fetch the whole request set on every tick. LiveLines
 * makes one plain-text label per line, requests every line's value through such a client, and
 * later routes each reply to the label that has the reply's value id.
 */
#include "livelines.h"

#include "formatresponse.h"
#include "smalldataclient.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

smallDataClient *pollLiveValues(QWidget *page, const QVector<ValueRequest> &requests, int periodMs, QTimer **timer)
{
    auto *client = new smallDataClient(page);
    for (const ValueRequest &request : requests)
        client->addValueRequest(request);
    auto *poll = new QTimer(page);
    // Each timeout fetches every request again, so periodMs sets the refresh rate of all the
    // values together.
    QObject::connect(poll, &QTimer::timeout, client, &smallDataClient::getServerData);
    poll->start(periodMs);
    if (timer)
        *timer = poll;
    return client;
}

LiveLines::LiveLines(QWidget *page, const QVector<Line> &lines, int periodMs)
    : QObject(page)
    , m_lines(lines)
{
    QVector<ValueRequest> requests;
    for (const Line &line : lines) {
        auto *label = new QLabel(page);
        // Values that arrive as text are the server's, shown as they stand.
        label->setTextFormat(Qt::PlainText);
        // The object name is "live" followed by the value id, so id 7 gives "live7".
        label->setObjectName(QStringLiteral("live%1").arg(line.dataId));
        m_labels.insert(line.dataId, label);
        requests.append(ValueRequest(line.dataId, line.unit, line.flag));
    }
    m_client = pollLiveValues(page, requests, periodMs, &m_timer);
}

bool LiveLines::show(const Response &res) const
{
    for (const Line &line : m_lines) {
        if (line.dataId == res.request.dataId) {
            // The first line with the reply's id is used; it has a label because the constructor
            // inserted one for every line.
            m_labels.value(line.dataId)->setText(formatResponse(res, line.label, line.decimals));
            return true;
        }
    }
    return false;
}
