#include "compass.h"

#include "smalldataclient.h"

#include <QDebug>
#include <QQuickItem>

#include <cmath>

namespace {

constexpr int HeadingId = 101;
constexpr int DegreeUnit = 3;

// Shared by every compass of the program and kept across rebuilds, so that a
// rebuilt compass does not turn its card the long way round.
struct HeadingUnwrap
{
    double previous = 0.0;
    double offset = 0.0; // a multiple of 360
};

HeadingUnwrap &headingUnwrap()
{
    static HeadingUnwrap state;
    return state;
}

} // namespace

Compass::Compass(smallDataClient *client, QObject *parent)
    : AbstractElement(QStringLiteral("qrc:/QML/Compass/compass.qml"), parent)
    , m_client(client)
{
    if (m_client)
        connect(m_client, &smallDataClient::ServerValue, this, &Compass::readData);
}

void Compass::configure(const ElementConfig &config, double textSizeFactor)
{
    Q_UNUSED(textSizeFactor)
    m_config = config;

    const QString mode = config.value(QStringLiteral("Mode")).toString();
    m_headingNumber = config.value(QStringLiteral("Text_HDG")).toBool();
    m_headingText = config.value(QStringLiteral("Text_String")).toBool();
    const QString needle = config.value(QStringLiteral("Needle")).toString();

    setFaceProperty("mode", mode);
    setFaceProperty("text_HDG", m_headingNumber);
    setFaceProperty("text_String", m_headingText);
    setFaceProperty("needle_Static", needle == QLatin1String("static"));
    setFaceProperty("turnBarOn", config.value(QStringLiteral("turnBarOn")).toBool());
    setFaceProperty("turnBarRes", config.value(QStringLiteral("turnBarRes")).toString());

    m_request = ValueRequest(HeadingId, DegreeUnit, 1);
    m_hasRequest = false;
    if (config.value(QStringLiteral("overwrite_hdg")).toBool()) {
        const int id = config.value(QStringLiteral("ValueID")).toInt();
        if (id > 0) {
            // A refused id leaves the compass without a request and values.
            const std::optional<int> dataId = validDataId(id, "Compass");
            if (!dataId)
                return;
            m_request = ValueRequest(*dataId, 0, 1);
        }
    }
    m_hasRequest = true;
    if (m_client)
        m_client->addValueRequest(m_request);
}

void Compass::readData(const Response &res)
{
    if (!m_item || !m_item->isVisible() || !m_hasRequest || res.request != m_request)
        return;

    // A reply without a number shows heading 0; so does one that is not
    // finite, which would otherwise stay in the turn bar's position for good.
    double heading = res.value.toDouble();
    if (!std::isfinite(heading))
        heading = 0.0;
    const QString number = headingNumberText(heading);
    setFaceProperty("hdg", unwrapHeading(heading));

    QString text = number;
    if (m_headingText) {
        text = compassPointName(heading);
        if (m_headingNumber)
            text += QLatin1Char(' ') + number;
    }
    setFaceProperty("hdg_2d", text);
}

QString Compass::compassPointName(double heading)
{
    static const char *const names[] = {"N",   "NNE", "NE",  "ENE", "E",   "ESE", "SE",  "SSE", "S",
                                        "SSW", "SW",  "WSW", "W",   "WNW", "NW",  "NNW", "N"};
    if (!(heading > 0.0) || heading > 360.0)
        return QString();
    // Sector k covers (k * 22.5 - 11.25, k * 22.5 + 11.25]; the last one is
    // north again.
    const int sector = int(std::ceil((heading - 11.25) / 22.5));
    return QString::fromLatin1(names[qBound(0, sector, 16)]);
}

QString Compass::headingNumberText(double heading)
{
    QString text = QString::number(heading, 'f', 0);
    // The sign stays in front of the padding, and a rounded negative zero is
    // just zero.
    QString sign;
    if (text.startsWith(QLatin1Char('-'))) {
        text.remove(0, 1);
        if (text != QLatin1String("0"))
            sign = QStringLiteral("-");
    }
    while (text.size() < 3)
        text.prepend(QLatin1Char('0'));
    return sign + text;
}

double Compass::unwrapHeading(double heading)
{
    HeadingUnwrap &state = headingUnwrap();
    if (heading > 340.0 && state.previous < 20.0)
        state.offset -= 360.0;
    else if (heading < 20.0 && state.previous > 340.0)
        state.offset += 360.0;
    state.previous = heading;
    return heading + state.offset;
}

void Compass::resetHeadingUnwrap()
{
    headingUnwrap() = HeadingUnwrap();
}
