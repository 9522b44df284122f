#include "telltale.h"

#include "smalldataclient.h"
#include "valuesubscription.h"

#include <QDebug>
#include <QQuickItem>

Telltale::Telltale(smallDataClient *client, QObject *parent)
    : AbstractElement(QStringLiteral("qrc:/QML/Telltale/Telltale.qml"), parent)
    , m_client(client)
{
    if (m_client)
        connect(m_client, &smallDataClient::ServerValue, this, &Telltale::readData);
}

void Telltale::configure(const ElementConfig &config, double textSizeFactor)
{
    Q_UNUSED(textSizeFactor)
    m_config = config;
    setFaceProperty("title", config.value(QStringLiteral("Title")).toString());
    m_portId = config.value(QStringLiteral("PortID")).toInt();
    m_starboardId = config.value(QStringLiteral("StbID")).toInt();

    // The states are requested raw (flag 0) and without a unit; a side with
    // an id of 0 or below asks for nothing and stays unknown.
    for (const int id : {m_portId, m_starboardId}) {
        if (id <= 0)
            continue;
        // After a refused id the sides keep what they show and nothing
        // further is requested.
        const std::optional<int> dataId = validDataId(id, "Telltale");
        if (!dataId)
            return;
        if (m_client)
            m_client->addValueRequest(ValueRequest(*dataId, 0, 0));
    }
    setFaceProperty("port_state", int(Unknown));
    setFaceProperty("stb_state", int(Unknown));
}

void Telltale::readData(const Response &res)
{
    if (!m_item || !m_item->isVisible())
        return;
    if (res.value.userType() == QMetaType::QString)
        return;

    // Only the data id is compared: the unit and flag of the reply do not
    // matter for a state.
    const int state = res.status != Response::NoData ? res.value.toInt() : int(Unknown);
    if (m_portId > 0 && res.request.dataId == m_portId)
        setFaceProperty("port_state", state);
    if (m_starboardId > 0 && res.request.dataId == m_starboardId)
        setFaceProperty("stb_state", state);
}
