/*
 * Feeds the true wind direction and speed into two history plots in the QML face. configure
 * derives the text size and the sampling from the item's size and the "Timespan" setting, sets the
 * two requests and hands each one to its plot, which is found by object name. It then queues a
 * one-time history load and starts a repeating timer that appends one sample per interval.
 * readData routes each matching reply to its plot's current value. The plots are held by QPointer
 * and checked before every use, so a plot that is gone or was never found is skipped.
 */
#include "windprofile.h"

#include "charthelpers.h"
#include "smalldataclient.h"
#include "windprofileplotarea.h"

#include <QDebug>
#include <QQuickItem>
#include <QTimer>

#include <cmath>

namespace {

// The "magnetic" setting selects the magnetic direction id instead of the true one.
constexpr int TrueWindDirection = 115;
constexpr int TrueWindDirectionMagnetic = 196;
constexpr int TrueWindSpeed = 112;
constexpr int DegreesUnit = 3;
constexpr int KnotsUnit = 12;
constexpr int AngleType = 3;
constexpr int PlainType = 1;

// Digits of the texts: the direction in whole degrees with three leading
// digits, the speed with one decimal.
constexpr int DirectionLeadingDigits = 3;
constexpr int DirectionDecimals = 0;
constexpr int SpeedLeadingDigits = 0;
constexpr int SpeedDecimals = 1;

} // namespace

WindProfile::WindProfile(smallDataClient *client, QObject *parent)
    : AbstractElement(QStringLiteral("qrc:/QML/WindProfile/WindProfile.qml"), parent)
    , m_historyTimer(new QTimer(this))
    , m_client(client)
{
    connect(m_historyTimer, &QTimer::timeout, this, &WindProfile::readValuesToHistory);
    if (m_client)
        connect(m_client, &smallDataClient::ServerValue, this, &WindProfile::readData);
}

WindProfile::~WindProfile() = default;

// Returns null, with a warning, when there is no item, no child of that name, or a child of
// another type.
WindProfilePlotArea *WindProfile::findPlot(const char *name)
{
    QObject *found = m_item ? m_item->findChild<QObject *>(QLatin1String(name)) : nullptr;
    auto *plot = qobject_cast<WindProfilePlotArea *>(found);
    if (!plot)
        qWarning().noquote() << QLatin1String(name) + QStringLiteral(": Plot Area not found");
    return plot;
}

void WindProfile::configure(const ElementConfig &config, double textSizeFactor)
{
    Q_UNUSED(textSizeFactor) // the texts follow the element's size alone
    m_config = config;

    // Before the item exists, both sizes are 0 and the text size and sampling are computed from 0.
    const int w = m_item ? int(m_item->width()) : 0;
    const int h = m_item ? int(m_item->height()) : 0;
    const int textSize = chartTextSize(w, h);
    // Time runs up the plots: the samples span the height.
    const ChartSampling sampling = chartSampling(h, config.value(QStringLiteral("Timespan")).toInt());
    qDebug() << "WindProfile draws" << sampling.count << "points every" << sampling.interval << "ms";
    setFaceProperty("textsize", textSize);

    const bool magnetic = config.value(QStringLiteral("magnetic")).toBool();
    m_directionRequest
        = ValueRequest(magnetic ? TrueWindDirectionMagnetic : TrueWindDirection, DegreesUnit, 1);
    m_speedRequest = ValueRequest(TrueWindSpeed, KnotsUnit, 1);
    if (m_client) {
        m_client->addValueRequest(m_directionRequest);
        m_client->addValueRequest(m_speedRequest);
    }

    // The plots are looked up again on each configure, so a rebuilt face is picked up.
    m_directionPlot = findPlot("windDirectionPlot");
    if (m_directionPlot) {
        m_directionPlot->setValName(QStringLiteral("TWD"));
        m_directionPlot->setMagnetic(magnetic ? QStringLiteral("M") : QStringLiteral("T"));
        m_directionPlot->setup(m_directionRequest, AngleType, sampling.count, sampling.interval);
    }
    m_speedPlot = findPlot("windSpeedPlot");
    if (m_speedPlot) {
        m_speedPlot->setValName(QStringLiteral("TWS"));
        m_speedPlot->setup(m_speedRequest, PlainType, sampling.count, sampling.interval);
    }

    // Queued with a zero delay, so populateHistory runs from the event loop after configure
    // returns, not inside it.
    QTimer::singleShot(0, this, &WindProfile::populateHistory);
    // start restarts the timer with the new interval when it is already running.
    m_historyTimer->start(sampling.interval);
}

void WindProfile::setBackground(int mode)
{
    // The base runs first, and the colours below are then set for the same mode.
    AbstractElement::setBackground(mode);

    // No colour setting: yellow at night, blue by day.
    const ChartColours colours = chartColours(mode, QColor(255, 255, 0), QColor(0, 0, 255));
    setFaceProperty("valuecolor", colours.trace);
    // A plot that was not found or is gone is skipped, so the fill is applied only to the plots
    // that exist.
    for (WindProfilePlotArea *plot : {m_directionPlot.data(), m_speedPlot.data()}) {
        if (plot)
            plot->setFillColor(colours.fill);
    }
}

void WindProfile::readData(const Response &res)
{
    if (!m_item || !m_item->isVisible())
        return;
    // A reply that matches neither request is ignored, and one that matches the direction request
    // is never treated as speed.
    const bool direction = res.request == m_directionRequest;
    if (!direction && res.request != m_speedRequest)
        return;
    const double x = chartNumber(res.value);
    // A reply that gives NaN is dropped, and the plot keeps its previous value.
    if (std::isnan(x))
        return;

    if (direction) {
        if (m_directionPlot)
            m_directionPlot->setValue(x, DirectionLeadingDigits, DirectionDecimals);
    } else if (m_speedPlot) {
        m_speedPlot->setValue(x, SpeedLeadingDigits, SpeedDecimals);
    }
}

void WindProfile::readValuesToHistory()
{
    // On each timer tick, each existing plot appends one history sample.
    if (m_directionPlot)
        m_directionPlot->appendSample();
    if (m_speedPlot)
        m_speedPlot->appendSample();
}

void WindProfile::populateHistory()
{
    if (m_directionPlot)
        m_directionPlot->loadHistory();
    if (m_speedPlot)
        m_speedPlot->loadHistory();
}
