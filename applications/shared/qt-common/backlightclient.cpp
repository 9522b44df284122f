/*
 * Polls backlight readings on a timer and turns the level into switches between the Night and Day
 * schemes. With source 0 the readings come from the server's runtime data for the current
 * position; with any other source they come from a JSON file. Every poll ends in parseLevels,
 * which stores level, target and lux, runs the hysteresis in updateScheme and emits updateLevels.
 * setBacklightGroup picks the position by asking the server which positions belong to a group.
 * updateScheme only moves between Night and Day, so a mono scheme is left as it is.
 */
#include "backlightclient.h"

#include "serverinterface.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// Truncated toward zero; NaN reads as 0 and values beyond int are clamped.
int levelToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

// Runs once at static initialisation, so Background can travel through queued connections of
// changeBackground.
const int metaTypes = [] {
    qRegisterMetaType<Background>();
    return 0;
}();

} // namespace

backlightclient::backlightclient(int source, QObject *parent, const QString &fileName, int pollIntervalMs)
    : QObject(parent)
    , m_source(source)
    , m_fileName(fileName)
    , m_pollTimer(new QTimer(this))
{
    Q_UNUSED(metaTypes);
    m_pollTimer->setInterval(pollIntervalMs);
    connect(m_pollTimer, &QTimer::timeout, this, &backlightclient::triggerUpdate);
    // The first poll comes one interval after construction; until then level, target and lux are
    // 0.
    m_pollTimer->start();
}

void backlightclient::setPosition(int position)
{
    // An unchanged position does not poll again, so m_lux keeps the reading of the last poll.
    if (position == m_position)
        return;
    m_position = position;
    // Polls at once, so the readings belong to the new position before the next tick.
    triggerUpdate();
}

void backlightclient::setBacklightGroup(int group)
{
    // A file source has no positions to choose from.
    if (m_source != 0)
        return;

    // Keys in text order ("10" before "2"), as the map keeps them.
    const QVariantMap monitors = ServerInterface::callServer("getBacklightMonitors", QVariantMap()).toMap();
    for (auto it = monitors.cbegin(); it != monitors.cend(); ++it) {
        if (it.value().toInt() != group)
            continue;
        // setPosition polls the position, so m_lux below is that position's reading; for the
        // position already set, it is the last poll's reading.
        setPosition(it.key().toInt());
        if (m_lux > 0)
            return;
    }

    if (group == 1) {
        // Positions without an entry belong to the first group.
        int n = 1;
        // The first number without a map entry. Example: keys "1", "2" and "4" give n = 3.
        while (monitors.contains(QString::number(n)))
            ++n;
        setPosition(n);
        if (m_lux > 0)
            return;
    }

    // No position gave light. Parsing an empty map sets level, target and lux to 0 and emits
    // updateLevels, and a level of 0 below 7300 turns Day into Night.
    m_position = 0;
    parseLevels(QVariantMap());
}

void backlightclient::triggerUpdate()
{
    if (m_source != 0) {
        parseLevels(readFile());
        return;
    }
    // Position 0, as left by setBacklightGroup's fallback, is never polled.
    if (m_position <= 0)
        return;
    const QVariantMap params {{QStringLiteral("name"), QStringLiteral("Backlight_%1").arg(m_position)}};
    parseLevels(ServerInterface::callServer("getRuntimeData", params).toMap());
}

QVariantMap backlightclient::readFile() const
{
    QFile file(m_fileName);
    // An unreadable file, like invalid JSON below, yields an empty map, which parses as all zeros.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QVariantMap();
    return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
}

void backlightclient::parseLevels(const QVariantMap &levels)
{
    m_level = levelToInt(levels.value(QStringLiteral("level")).toDouble());
    m_target = levelToInt(levels.value(QStringLiteral("target")).toDouble());
    m_lux = levels.value(QStringLiteral("lux")).toDouble();
    updateScheme();
    emit updateLevels();
}

void backlightclient::updateScheme()
{
    if (m_level == NotAvailable)
        return;
    // Hysteresis example: from Night, a level of 7600 switches to Day; from Day, 7400 stays Day
    // and 7200 switches to Night.
    int scheme = m_background;
    if (m_background == Night && m_level > DayAbove)
        scheme = Day;
    else if (m_background == Day && m_level < NightBelow)
        scheme = Night;
    if (scheme == m_background)
        return;
    m_background = scheme;
    qDebug() << "blc signals to change background";
    emit changeBackground(Background(scheme));
}
