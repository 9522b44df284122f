#include "valuesubscription.h"

#include "dataid.h"
#include "smalldataclient.h"
#include "unit.h"

#include <QDebug>

#include <stdexcept>

namespace {

constexpr int DefaultDataId = 103;

} // namespace

ValueSubscription::ValueSubscription(smallDataClient *client)
    : m_client(client)
{
}

bool ValueSubscription::configure(const ElementConfig &config, const char *element)
{
    int id = config.value(QStringLiteral("ValueID")).toInt();
    if (id == 0)
        id = DefaultDataId;
    const Unit unit(config.value(QStringLiteral("Unit")).toInt());
    try {
        m_request = ValueRequest(DataID(id).id(), unit.code(), 1);
    } catch (const std::invalid_argument &error) {
        // Configuration runs from the view's build: a refused id leaves the
        // element without values instead of taking the program down.
        qWarning().noquote() << QStringLiteral("%1: %2").arg(QLatin1String(element),
                                                             QLatin1String(error.what()))
                             << id;
        m_subscribed = false;
        return false;
    }
    m_subscribed = true;
    if (m_client)
        m_client->addValueRequest(m_request);
    return true;
}
