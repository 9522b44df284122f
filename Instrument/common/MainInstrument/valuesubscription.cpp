/*
 * Turns an element's "ValueID" and "Unit" settings into one value request on the client, after
 * checking the id through the data id type.
 */
#include "valuesubscription.h"

#include "dataid.h"
#include "smalldataclient.h"
#include "unit.h"

#include <QDebug>

#include <stdexcept>

std::optional<int> validDataId(int id, const char *element, const char *setting)
{
    try {
        // The DataID constructor reports a refused id by throwing std::invalid_argument, which is
        // turned into an empty result here.
        return DataID(id).id();
    } catch (const std::invalid_argument &error) {
        QDebug warning = qWarning().noquote();
        warning << QStringLiteral("%1: %2").arg(QLatin1String(element), QLatin1String(error.what())) << id;
        if (setting)
            warning << "for" << setting;
        return std::nullopt;
    }
}

ValueSubscription::ValueSubscription(smallDataClient *client)
    : m_client(client)
{
}

bool ValueSubscription::configure(const ElementConfig &config, const char *element)
{
    int id = config.value(QStringLiteral("ValueID")).toInt();
    if (id == 0)
        id = DefaultDataId;
    const std::optional<int> dataId = validDataId(id, element);
    // The previous request stays stored, but with m_subscribed false, matches rejects every reply.
    if (!dataId) {
        m_subscribed = false;
        return false;
    }
    const Unit unit(config.value(QStringLiteral("Unit")).toInt());
    m_request = ValueRequest(*dataId, unit.code(), 1);
    m_subscribed = true;
    // Without a client the request is still stored and reported, but nothing is asked for.
    if (m_client)
        m_client->addValueRequest(m_request);
    return true;
}
