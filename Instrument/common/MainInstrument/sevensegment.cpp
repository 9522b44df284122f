/*
 * Shows one live value as digit text. configure stores the settings and subscribes to the value;
 * readData ignores replies that are not for this subscription, follows the alarm state and formats
 * the number; setBackground applies the inversion and the colours. m_viewMode remembers the mode
 * the view asked for, so an alarm change can repaint it.
 */
#include "sevensegment.h"

#include "backgroundmode.h"
#include "displayhelpers.h"
#include "gaugesettings.h"
#include "smalldataclient.h"

#include <QQuickItem>

SevenSegment::SevenSegment(smallDataClient *client, QObject *parent)
    : AbstractElement(QStringLiteral("qrc:/QML/SevenSegment/SevenSegment.qml"), parent)
    , m_value(client)
    , m_viewMode(NoBackground)
{
    if (client)
        connect(client, &smallDataClient::ServerValue, this, &SevenSegment::readData);
}

void SevenSegment::configure(const ElementConfig &config, double /*textSizeFactor*/)
{
    m_config = config;
    m_inverted = config.value(QStringLiteral("Inverted")).toBool();
    // An empty or unknown name gives an invalid colour; the colour helpers
    // and the face decide how it shows.
    m_color = QColor(config.value(QStringLiteral("Color")).toString());

    m_value.configure(config, "SevenSegment");
}

void SevenSegment::setBackground(int mode)
{
    m_viewMode = mode;
    // Inverted elements are drawn in the swapped scheme; m_viewMode keeps the unswapped mode.
    const int shown = m_inverted ? swapScheme(mode) : mode;
    AbstractElement::setBackground(shown);

    setFaceProperty("valuecolor", colorForMode(shown, m_color));
    setFaceProperty("alarm", m_alarm && !monochrome());
}

void SevenSegment::readData(const Response &res)
{
    // Hidden faces and replies for other subscriptions leave the digits unchanged.
    if (!m_item || !m_item->isVisible() || !m_value.matches(res))
        return;

    const bool alarmNow = res.status == Response::Alarm;
    if (alarmNow != m_alarm) {
        m_alarm = alarmNow;
        // The view's own mode, so that an inverted element stays inverted.
        setBackground(m_viewMode);
    }

    // A reply that carries no number shows three dashes.
    QString text = QStringLiteral("---");
    if (const std::optional<double> x = numberOf(res))
        text = formatByValueConfig(*x, m_config);
    // Example: "123.45" is cut to "123.4", its first five characters.
    setFaceProperty("valuetext", text.left(MaxCharacters));
}
