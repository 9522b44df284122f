#include "sourcepage.h"

#include "formatresponse.h"
#include "smalldataclient.h"

#include <QGridLayout>
#include <QLabel>
#include <QTimer>

namespace {

const int PollMs = 500;

} // namespace

SourcePage::SourcePage(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(20, 20, 20, 20);
}

void SourcePage::setValues(const QVector<Value> &values, int flag)
{
    m_values = values;
    for (const Value &value : values) {
        auto *label = new QLabel(this);
        // Values that arrive as text are the server's, shown as they stand.
        label->setTextFormat(Qt::PlainText);
        m_labels.insert(value.dataId, label);
        m_grid->addWidget(label, value.gridRow, value.column);
    }
    m_channel = new smallDataClient(this);
    for (const Value &value : values)
        m_channel->addValueRequest(ValueRequest(value.dataId, value.unit, flag));
    connect(m_channel, &smallDataClient::ServerValue, this, &SourcePage::readData);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, m_channel, &smallDataClient::getServerData);
    m_timer->start(PollMs);
}

void SourcePage::readData(Response res)
{
    for (const Value &value : qAsConst(m_values)) {
        if (value.dataId == res.request.dataId) {
            m_labels.value(value.dataId)->setText(formatResponse(res, value.label, value.decimals));
            return;
        }
    }
}
