#include "elementfactory.h"

#include "alarmlist.h"
#include "picture.h"
#include "plot2d.h"
#include "plotarea.h"
#include "bargauge.h"
#include "gauge.h"
#include "polarplot.h"
#include "sevensegment.h"
#include "value.h"
#include "video.h"
#include "windprofile.h"
#include "windprofileplotarea.h"
#include "compass.h"
#include "telltale.h"
#include "windinstrument.h"

#include <QDebug>
#include <QtQml>

#include <functional>

namespace {

using Builder = std::function<AbstractElement *(smallDataClient *, QObject *)>;

struct ElementType
{
    const char *name;
    Builder build; // empty while the element type is not available in this build
};

// Every type name the server may hold, in the order they are matched. A type
// whose element is not available falls back to a value element like an
// unknown name.
const ElementType elementTypes[] = {
    {"Value", [](smallDataClient *client, QObject *parent) { return new Value(client, parent); }},
    {"WindInstrument",
     [](smallDataClient *client, QObject *parent) { return new WindInstrument(client, parent); }},
    {"Compass", [](smallDataClient *client, QObject *parent) { return new Compass(client, parent); }},
    {"Plot2D", [](smallDataClient *client, QObject *parent) { return new Plot2D(client, parent); }},
    {"WindProfile", [](smallDataClient *client, QObject *parent) { return new WindProfile(client, parent); }},
    {"Video", [](smallDataClient *, QObject *parent) { return new Video(parent); }},
    {"Picture", [](smallDataClient *, QObject *parent) { return new Picture(parent); }},
    {"Gauge", [](smallDataClient *client, QObject *parent) { return new Gauge(client, parent); }},
    {"BarGauge",
     [](smallDataClient *client, QObject *parent) { return new BarGauge(client, false, parent); }},
    {"VBarGauge",
     [](smallDataClient *client, QObject *parent) { return new BarGauge(client, true, parent); }},
    {"SevenSegment",
     [](smallDataClient *client, QObject *parent) { return new SevenSegment(client, parent); }},
    {"AlarmList", [](smallDataClient *, QObject *parent) { return new AlarmList(parent); }},
    {"Telltale", [](smallDataClient *client, QObject *parent) { return new Telltale(client, parent); }},
};

} // namespace

AbstractElement *createElement(const QString &type, bool monochrome, smallDataClient *client, QObject *parent)
{
    // On a monochrome display every position is a value element.
    if (monochrome)
        return new Value(client, parent);

    for (const ElementType &entry : elementTypes) {
        if (type == QLatin1String(entry.name)) {
            if (entry.build)
                return entry.build(client, parent);
            break;
        }
    }
    qWarning().noquote() << "Unknown element type:" << type;
    return new Value(client, parent);
}

void registerElementTypes()
{
    // The painted items of the strip chart, the polar history and the wind
    // profile, in that order ("PlotArea", "PolarPlot", "WindProfilePlotArea").
    qmlRegisterType<PlotArea>("CustomComponents", 1, 0, "PlotArea");
    qmlRegisterType<PolarPlot>("CustomComponents", 1, 0, "PolarPlot");
    qmlRegisterType<WindProfilePlotArea>("CustomComponents", 1, 0, "WindProfilePlotArea");
}
