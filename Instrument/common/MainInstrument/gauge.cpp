/*
 * Feeds the dial face from the view's value channel. configure stores the settings, merges them
 * into the face's scale options and sets up the subscription. Each matching reply then sets the
 * face's needle "value" and its "value_text".
 */
#include "gauge.h"

#include "displayhelpers.h"
#include "gaugesettings.h"
#include "smalldataclient.h"

#include <QQuickItem>

#include <cmath>

Gauge::Gauge(smallDataClient *client, QObject *parent)
    : AbstractElement(QStringLiteral("qrc:/QML/Gauge/Gauge.qml"), parent)
    , m_value(client)
{
    if (client)
        connect(client, &smallDataClient::ServerValue, this, &Gauge::readData);
}

void Gauge::configure(const ElementConfig &config, double textSizeFactor)
{
    m_config = config;
    applyScaleOptions(m_item, config, textSizeFactor);
    m_value.configure(config, "Gauge");
}

void Gauge::readData(const Response &res)
{
    // Replies are dropped while the face is missing or hidden, as for a cached gauge that the
    // current build did not place.
    if (!m_item || !m_item->isVisible() || !m_value.matches(res))
        return;

    QString text = QStringLiteral("---");
    double needle = 0;
    if (const std::optional<double> x = numberOf(res)) {
        text = formatByValueConfig(*x, m_config);
        // Two decimals, halves away from zero.
        needle = std::round(*x * 100) / 100;
    }
    setFaceProperty("value", needle);
    setFaceProperty("value_text", text);
}
