/*
 * Shows one live value as text on a QML face. The constructor connects the client's per-value
 * replies to readData and starts a watchdog that shows the no-data text when no matching reply
 * restarts it in time. configure writes the description, unit, colour and inversion to the face
 * and subscribes through the ValueSubscription. readData picks the number or text path by the
 * reply's type, and both paths end in showValue. showValue tracks the alarm state, the blink
 * counter and the last shown text and status, so the face is written only on a change.
 */
#include "value.h"

#include "backgroundmode.h"
#include "displayhelpers.h"
#include "smalldataclient.h"
#include "unit.h"

#include <QDebug>
#include <QQuickItem>
#include <QTimer>

#include <cmath>

namespace {

// The first period is shorter, so an element that never gets a reply shows the no-data text one
// second after creation; each matching reply then restarts the timer with the longer period.
constexpr int FirstWatchdogMs = 1000;
constexpr int WatchdogMs = 4000;

// These texts take the value's place on the face, and their padding spaces also go into the dummy
// string.
const QString noDataText = QStringLiteral(" no data  ");
const QString alarmText = QStringLiteral(" ALARM  ");

} // namespace

Value::Value(smallDataClient *client, QObject *parent)
    : AbstractElement(QStringLiteral("qrc:/QML/Value/value.qml"), parent)
    , m_watchdog(new QTimer(this))
    , m_value(client)
    , m_viewMode(NoBackground)
{
    // The timer is not single-shot, so without replies resetValue runs every period; after the
    // first run showValue finds the same text and status and writes nothing.
    connect(m_watchdog, &QTimer::timeout, this, &Value::resetValue);
    m_watchdog->start(FirstWatchdogMs);
    if (client)
        connect(client, &smallDataClient::ServerValue, this, &Value::readData);
}

Value::~Value() = default;

void Value::configure(const ElementConfig &config, double textSizeFactor)
{
    // Only a changed configuration clears the shown text, so a reconfigured id does not keep
    // showing the old id's value.
    if (config != m_config) {
        m_config = config;
        showValue(QString(), Response::Valid);
    }

    QString name = config.value(QStringLiteral("Name")).toString();
    if (name.isEmpty())
        name = QStringLiteral("Unconfigured Element");
    const Unit unit(config.value(QStringLiteral("Unit")).toInt());
    const QString unitText = QString::fromLatin1(unit.name());
    const int kind = config.value(QStringLiteral("Type")).toInt();

    // The arrow is honoured only for a "Type" of 4; for any other type the setting is ignored.
    m_angleIndicator = kind == 4 && config.value(QStringLiteral("AngleIndicator")).toBool();
    const bool noDescription = config.value(QStringLiteral("NoDescription")).toBool();
    m_inverted = config.value(QStringLiteral("Inverted")).toBool();

    // A missing or unparsable colour string gives an invalid QColor and falls back to red.
    m_color = QColor(config.value(QStringLiteral("Color")).toString());
    if (!m_color.isValid())
        m_color = Qt::red;

    setFaceProperty("bgdraw", m_inverted);
    // The arrow is hidden until a number arrives through showNumber.
    setIndicator(0);
    setFaceProperty("description", noDescription ? QString() : name);
    setFaceProperty("unitStr", noDescription ? QString() : unitText);
    setFaceProperty("userFactor", textSizeFactor);

    // An id the data id type refuses gets no request: the watchdog then shows
    // the no-data text.
    m_value.configure(config, "Value");
}

void Value::setBackground(int mode)
{
    // The mode is stored before inversion, so that showValue can re-apply it on an alarm change
    // without inverting twice.
    m_viewMode = mode;
    const int shown = m_inverted ? swapScheme(mode) : mode;
    AbstractElement::setBackground(shown);

    setFaceProperty("valuecolor", colorForMode(shown, m_color));
    // In monochrome there is no alarm fill; showValue blinks the alarm text instead.
    setFaceProperty("alarm", m_alarm && !monochrome());
}

void Value::configureFixed(int dataId, const QVariantMap &valueConfigs)
{
    qDebug() << "calling static init of value" << dataId;
    // The substitution happens here as well as in ValueSubscription because the id is needed for
    // the key lookup: 0 looks up "103".
    if (dataId == 0)
        dataId = DefaultDataId;
    // A missing key gives an empty map, so configure sees only the id and names the element
    // "Unconfigured Element".
    QVariantMap config = valueConfigs.value(QString::number(dataId)).toMap();
    config.insert(QStringLiteral("ValueID"), dataId);
    configure(config, 1.0);
}

void Value::placeFixed(int x, int y, int width, int height, int dataId, const QVariantMap &valueConfigs)
{
    setGeometry(x, y, width, height);
    configureFixed(dataId, valueConfigs);
}

void Value::readData(const Response &res)
{
    // A hidden item does not restart the watchdog, so after the next timeout it shows the no-data
    // text until a reply arrives while it is visible.
    if (!m_item || !m_item->isVisible() || !m_value.matches(res))
        return;
    m_watchdog->start(WatchdogMs);

    // Integers are shown as their plain decimal text, without formatByValueConfig; any other type
    // counts as no data.
    switch (static_cast<int>(res.value.type())) {
    case QMetaType::Double:
        showNumber(res.value.toDouble(), res.status);
        break;
    case QMetaType::QString:
        showValue(res.value.toString(), res.status);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        showValue(res.value.toString(), res.status);
        break;
    default:
        showValue(QString(), Response::NoData);
        break;
    }
}

void Value::resetValue()
{
    showValue(QString(), Response::NoData);
}

void Value::showNumber(double x, int status)
{
    if (std::isnan(x)) {
        showValue(QString(), Response::NoData);
        return;
    }
    // The sign goes to the arrow and the magnitude to the text: -12.5 gives indicator -1 and a
    // text formatted from 12.5, and 0 gives +1. A no-data status clears the arrow.
    if (m_angleIndicator && status != Response::NoData) {
        setIndicator(x < 0 ? -1 : 1);
        x = std::abs(x);
    } else {
        setIndicator(0);
    }
    showValue(formatByValueConfig(x, m_config), status);
}

void Value::showValue(const QString &value, int status)
{
    QString text = value;
    const bool alarmNow = status == Response::Alarm;
    if (alarmNow != m_alarm) {
        m_alarm = alarmNow;
        // Re-applies the view's mode so that the value colour and the alarm
        // fill follow; an inverted element stays inverted.
        setBackground(m_viewMode);
    }

    // The blink counter runs only while alarming in monochrome and restarts at 0 otherwise.
    if (status == Response::NoData) {
        text = noDataText;
        m_blinkCounter = 0;
    } else if (status != Response::Alarm) {
        m_blinkCounter = 0;
    } else if (monochrome()) {
        // The counter cycles 1, 2, 3, 0 over successive alarm replies, and the alarm text replaces
        // the value at 1 and 0. So the first alarm reply shows " ALARM  ", the next two show the
        // value and the fourth shows the alarm text again.
        m_blinkCounter = (m_blinkCounter + 1) % 4;
        if (m_blinkCounter <= 1)
            text = alarmText;
    } else {
        m_blinkCounter = 0;
    }

    // The status is compared too, so a status change with the same text still rewrites the face.
    if (text != m_shownText || status != m_lastStatus) {
        m_shownText = text;
        m_lastStatus = status;
        setFaceProperty("valueStr", text);
        QString dummy = text;
        // Each digit 1 to 9 becomes 0, e.g. "12.5" gives "00.0", so texts that differ only in
        // their digits give the same dummy string.
        dummy.replace(m_digitPattern, QStringLiteral("0"));
        setFaceProperty("dummyStr", dummy);
    }
}

void Value::setIndicator(int indicator)
{
    // Repeated calls with the same indicator do not touch the face.
    if (indicator == m_indicator)
        return;
    m_indicator = indicator;
    setFaceProperty("indicator", indicator);
}
