/*
 * Drives the strip chart from two sources: server replies, which readData turns into the current
 * value and the value texts, and the history timer, whose every tick appends that current value to
 * m_history and calls Plot to rescale and repaint. configure must run first: it hands m_history to
 * the face's PlotArea, derives the point count and sample interval, restarts the timer and, for an
 * accepted id, clears the history and queues populateHistory to refill it from the server.
 * m_currentValue, m_history and m_unwrapper are the state these paths share.
 */
#include "plot2d.h"

#include "charthelpers.h"
#include "displayhelpers.h"
#include "plotarea.h"
#include "serverinterface.h"
#include "smalldataclient.h"
#include "unit.h"

#include <QDebug>
#include <QQuickItem>
#include <QTimer>

#include <cmath>

namespace {

// The value type for which the face is told to draw the chart inverted.
constexpr int InvertedValueType = 5;

// A manual scale limit: the setting's text as a number, or the fallback when
// it is none (or not finite).
double scaleLimit(const QVariant &setting, double fallback)
{
    // Example: an empty setting fails to parse, so manualMax falls back to 360.
    bool ok = false;
    const double limit = setting.toString().toDouble(&ok);
    return ok && std::isfinite(limit) ? limit : fallback;
}

} // namespace

Plot2D::Plot2D(smallDataClient *client, QObject *parent)
    : AbstractElement(QStringLiteral("qrc:/QML/2DPlot/Plot2D.qml"), parent)
    , m_historyTimer(new QTimer(this))
    , m_value(client)
{
    // The timer stays idle until configure starts it with the derived interval.
    connect(m_historyTimer, &QTimer::timeout, this, &Plot2D::readValToHistory);
    if (client)
        connect(client, &smallDataClient::ServerValue, this, &Plot2D::readData);
}

Plot2D::~Plot2D()
{
    // The face item outlives this body (the base deletes it): take the
    // history back before it goes.
    if (m_plotArea)
        m_plotArea->setHistory(nullptr);
}

// Only the face item's direct children are searched, and the first PlotArea found is kept; before
// the face exists this returns null, and the search repeats on a later call.
PlotArea *Plot2D::findPlotArea()
{
    if (!m_plotArea && m_item) {
        const QList<QQuickItem *> children = m_item->childItems();
        for (QQuickItem *child : children) {
            if (auto *area = qobject_cast<PlotArea *>(child)) {
                m_plotArea = area;
                break;
            }
        }
    }
    return m_plotArea;
}

// Angle types are unwrapped only under autoscale; a manual scale sees the raw angles.
bool Plot2D::unwrapping() const
{
    return isAngleType(m_valueType) && m_autoscale;
}

void Plot2D::configure(const ElementConfig &config, double textSizeFactor)
{
    Q_UNUSED(textSizeFactor) // the chart's texts follow its size alone
    m_config = config;

    // Handed over on every configure, because the plot area may only exist once the face has been
    // created.
    if (PlotArea *area = findPlotArea())
        area->setHistory(&m_history);

    // Without a face item the width and height are 0 and the sampling is derived from that.
    const int w = m_item ? int(m_item->width()) : 0;
    const int h = m_item ? int(m_item->height()) : 0;
    const int textSize = chartTextSize(w, h);

    QString name = config.value(QStringLiteral("Name")).toString();
    if (name.isEmpty())
        name = QStringLiteral("not configured");
    m_valueType = config.value(QStringLiteral("Type")).toInt();
    const Unit unit(config.value(QStringLiteral("Unit")).toInt());
    m_unitText = QString::fromLatin1(unit.name());
    m_valueColor = QColor(config.value(QStringLiteral("Color")).toString());
    m_autoscale = config.value(QStringLiteral("Autoscale")).toBool();
    // A manual limit that is not a number falls back to ±360.
    m_scaleMax = scaleLimit(config.value(QStringLiteral("manualMax")), 360.0);
    m_scaleMin = scaleLimit(config.value(QStringLiteral("manualMin")), -360.0);

    const int timespan = config.value(QStringLiteral("Timespan")).toInt();
    const ChartSampling sampling = chartSampling(w, timespan);
    m_pointCount = sampling.count;
    m_sampleInterval = sampling.interval;
    qDebug() << "2DPlot draws" << m_pointCount << "points every" << m_sampleInterval << "ms";

    setFaceProperty("textsize", textSize);
    setFaceProperty("description", name);
    setFaceProperty("valuecolor", m_valueColor);
    setFaceProperty("span", chartSpanText(timespan));
    setFaceProperty("pointCount", m_pointCount);
    setFaceProperty("inverted", m_valueType == InvertedValueType);

    // QTimer::start restarts a running timer, so a new interval takes effect at once.
    m_historyTimer->start(m_sampleInterval);

    // A refused id keeps the request and the history of the last one.
    if (!m_value.configure(config, "Plot2D"))
        return;

    // The value becomes unknown, so no tick records anything until the next reply.
    m_currentValue = std::numeric_limits<double>::quiet_NaN();
    m_unwrapper.reset();
    m_history.clear();
    // With a zero delay the history fetch runs from the event loop after configure has returned.
    QTimer::singleShot(0, this, &Plot2D::populateHistory);
}

void Plot2D::setBackground(int mode)
{
    AbstractElement::setBackground(mode);

    // Both colour arguments are the value colour; the helper derives the trace and fill for this
    // background mode.
    const ChartColours colours = chartColours(mode, m_valueColor, m_valueColor);
    setFaceProperty("valuecolor", colours.trace);
    if (PlotArea *area = findPlotArea())
        area->setFillColor(colours.fill);
    // The alarm look is dropped in a monochrome background.
    setFaceProperty("alarm", m_alarm && !monochrome());
}

QString Plot2D::statisticText(const char *prefix, double value) const
{
    // A statistic that is still unknown (NaN after a fresh configure) shows the chart placeholder.
    const QString number = std::isfinite(value) ? formatByValueConfig(value, m_config) : chartPlaceholder();
    return QLatin1String(prefix) + number;
}

void Plot2D::readData(const Response &res)
{
    // Replies for other requests, and any reply while the face is hidden, are ignored.
    if (!m_item || !m_item->isVisible() || res.request != m_value.request())
        return;

    const bool alarm = res.status == Response::Alarm;
    // The background is rebuilt only when the alarm state flips, not on every reply.
    if (alarm != m_alarm) {
        m_alarm = alarm;
        setBackground(background());
    }

    const double x = chartNumber(res.value);
    m_currentValue = x;
    // A NaN is still stored as the current value, which pauses sampling; the texts keep their last
    // content.
    if (std::isnan(x))
        return;

    setFaceProperty("valText", formatByValueConfig(x, m_config) + QLatin1Char(' ') + m_unitText);
    // The min and max come from the last Plot, so this value counts toward them only after the
    // next tick.
    setFaceProperty("minText", statisticText("min ", m_shownMin));
    setFaceProperty("maxText", statisticText("max ", m_shownMax));
}

void Plot2D::readValToHistory()
{
    // No sample is recorded while no number is known, so the trace pauses instead of dropping
    // toward zero.
    if (!std::isfinite(m_currentValue))
        return;
    appendChartSample(m_history, m_unwrapper, m_currentValue, unwrapping(), m_pointCount);
    Plot();
}

void Plot2D::Plot()
{
    const ChartStatistics statistics = chartStatistics(m_history, m_valueType);
    // Autoscale overwrites the manual limits; the next configure reads them again from the
    // settings.
    if (m_autoscale) {
        m_scaleMax = statistics.largest;
        m_scaleMin = statistics.smallest;
    }
    // An empty history leaves the statistics unknown (shown as placeholders).
    m_shownMax = statistics.shownMax;
    m_shownMin = statistics.shownMin;

    setFaceProperty("minScale", m_scaleMin);
    setFaceProperty("maxScale", m_scaleMax);
    // The plot area is repainted explicitly because it reads the history in place and cannot
    // notice the change.
    if (m_plotArea)
        m_plotArea->update();
}

void Plot2D::populateHistory()
{
    // Asks the server for pointCount past samples spaced sampleInterval apart.
    const QVector<double> values
        = ServerInterface::getHistoryData(m_value.request().dataId, m_pointCount, m_sampleInterval);
    // A fetch that returns while the face is hidden or gone is discarded.
    if (!m_item || !m_item->isVisible())
        return;

    // The fetched values replace the history and go through the unwrapper, in the unit of the
    // request.
    replaceChartHistory(m_history, m_unwrapper, values, unwrapping(), m_value.request().unit);
    Plot();
}
