/*
 * Base for pages that show server values live. setValues puts one plain-text label per value on
 * the grid and opens a single polling channel that carries every request with the same flag.
 * readData then routes each reply to the label of its data id.
 */
#include "sourcepage.h"

#include "formatresponse.h"
#include "livelines.h"
#include "smalldataclient.h"

#include <QGridLayout>
#include <QLabel>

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
    QVector<ValueRequest> requests;
    for (const Value &value : values)
        requests.append(ValueRequest(value.dataId, value.unit, flag));
    m_channel = pollLiveValues(this, requests, PollMs, &m_timer);
    connect(m_channel, &smallDataClient::ServerValue, this, &SourcePage::readData);
}

void SourcePage::readData(Response res)
{
    // The first Value with the reply's id supplies the label text and decimals. Replies for ids
    // that are not on the page are dropped.
    for (const Value &value : qAsConst(m_values)) {
        if (value.dataId == res.request.dataId) {
            m_labels.value(value.dataId)->setText(formatResponse(res, value.label, value.decimals));
            return;
        }
    }
}
