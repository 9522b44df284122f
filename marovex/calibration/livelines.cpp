#include "livelines.h"

#include "formatresponse.h"
#include "smalldataclient.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

LiveLines::LiveLines(QWidget *page, const QVector<Line> &lines, int periodMs)
    : QObject(page)
    , m_lines(lines)
    , m_client(new smallDataClient(page))
    , m_timer(new QTimer(page))
{
    for (const Line &line : lines) {
        auto *label = new QLabel(page);
        // Values that arrive as text are the server's, shown as they stand.
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("live%1").arg(line.dataId));
        m_labels.insert(line.dataId, label);
        m_client->addValueRequest(ValueRequest(line.dataId, line.unit, line.flag));
    }
    connect(m_timer, &QTimer::timeout, m_client, &smallDataClient::getServerData);
    m_timer->start(periodMs);
}

bool LiveLines::show(const Response &res) const
{
    for (const Line &line : m_lines) {
        if (line.dataId == res.request.dataId) {
            m_labels.value(line.dataId)->setText(formatResponse(res, line.label, line.decimals));
            return true;
        }
    }
    return false;
}
