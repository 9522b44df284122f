/*
 * Shows one subscribed live value on a bar face. configure applies the scale options and
 * subscribes the value, and readData forwards each matching reply as a number and a formatted
 * text. The alarm state is kept in m_alarm and is shown through setBackground.
 */
#include "bargauge.h"

#include "displayhelpers.h"
#include "gaugesettings.h"
#include "smalldataclient.h"

#include <QQuickItem>

BarGauge::BarGauge(smallDataClient *client, bool vertical, QObject *parent)
    : AbstractElement(vertical ? QStringLiteral("qrc:/QML/BarGauge/VBarGauge.qml")
                               : QStringLiteral("qrc:/QML/BarGauge/BarGauge.qml"),
                      parent)
    , m_value(client)
{
    if (client)
        connect(client, &smallDataClient::ServerValue, this, &BarGauge::readData);
}

void BarGauge::configure(const ElementConfig &config, double textSizeFactor)
{
    m_config = config;
    applyScaleOptions(m_item, config, textSizeFactor);
    m_value.configure(config, "BarGauge");
}

void BarGauge::setBackground(int mode)
{
    AbstractElement::setBackground(mode);
    // Monochrome displays never show the alarm colour.
    setFaceProperty("alarm", m_alarm && !monochrome());
}

void BarGauge::readData(const Response &res)
{
    if (!m_item || !m_item->isVisible() || !m_value.matches(res))
        return;

    // When the alarm state changes, the stored mode is applied again so that setBackground
    // rewrites the face's "alarm" property.
    const bool alarmNow = res.status == Response::Alarm;
    if (alarmNow != m_alarm) {
        m_alarm = alarmNow;
        setBackground(m_background);
    }

    // A reply without a number shows " --- " and puts the marker at 0.
    QString text = QStringLiteral(" --- ");
    double value = 0;
    if (const std::optional<double> x = numberOf(res)) {
        text = formatByValueConfig(*x, m_config);
        value = *x;
    }
    setFaceProperty("value", value);
    setFaceProperty("value_text", text);
}
