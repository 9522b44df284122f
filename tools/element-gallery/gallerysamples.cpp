#include "gallerysamples.h"

#include <cmath>

namespace {

ElementConfig settings(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    ElementConfig map;
    for (const auto &entry : entries)
        map.insert(QString::fromLatin1(entry.first), entry.second);
    return map;
}

void addValueSamples(QVector<GallerySample> &samples)
{
    const QString type = QStringLiteral("Value");
    samples.append({type,
                    QStringLiteral("speed"),
                    settings({{"Element", type},
                              {"ValueID", 103},
                              {"Name", "Boat Speed"},
                              {"Unit", 12},
                              {"TrailingDigits", 2},
                              {"Color", "white"}}),
                    {{103, {6.87, 1}}}});
    samples.append({type,
                    QStringLiteral("angle"),
                    settings({{"Element", type},
                              {"ValueID", 113},
                              {"Name", "Apparent Wind Angle"},
                              {"Unit", 3},
                              {"Type", 4},
                              {"AngleIndicator", true},
                              {"TrailingDigits", 0},
                              {"Color", "lime"}}),
                    {{113, {-38.4, 1}}}});
    samples.append({type,
                    QStringLiteral("heading"),
                    settings({{"Element", type},
                              {"ValueID", 101},
                              {"Name", "Heading"},
                              {"Unit", 3},
                              {"Type", 3},
                              {"LeadingDigits", 3},
                              {"Color", "#3060ff"}}),
                    {{101, {7.2, 1}}}});
    samples.append({type,
                    QStringLiteral("alarm"),
                    settings({{"Element", type},
                              {"ValueID", 106},
                              {"Name", "Depth"},
                              {"Unit", 1},
                              {"TrailingDigits", 1},
                              {"Color", "orange"}}),
                    {{106, {2.4, 3}}}});
    samples.append({type,
                    QStringLiteral("inverted"),
                    settings({{"Element", type},
                              {"ValueID", 112},
                              {"Name", "True Wind Speed"},
                              {"Unit", 12},
                              {"TrailingDigits", 1},
                              {"Color", "yellow"},
                              {"Inverted", true}}),
                    {{112, {14.3, 1}}}});
    samples.append(
        {type,
         QStringLiteral("text"),
         settings({{"Element", type}, {"ValueID", 126}, {"Name", "Time"}, {"NoDescription", false}}),
         {{126, {QStringLiteral("12:34:56"), 1}}}});
    samples.append({type,
                    QStringLiteral("nodescription"),
                    settings({{"Element", type},
                              {"ValueID", 103},
                              {"Name", "Boat Speed"},
                              {"Unit", 12},
                              {"TrailingDigits", 1},
                              {"NoDescription", true}}),
                    {{103, {6.9, 1}}}});
    samples.append(
        {type,
         QStringLiteral("nodata"),
         settings({{"Element", type}, {"ValueID", 110}, {"Name", "Barometric Pressure"}, {"Unit", 18}}),
         {{110, {0.0, 0}}}});
}

// A smooth series of `count` values around `base`, ending at its last value.
QVector<double> wave(int count, double base, double amplitude, double turns)
{
    QVector<double> values;
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values.append(base + amplitude * std::sin(2.0 * M_PI * turns * i / count)
                      + 0.3 * amplitude * std::sin(2.0 * M_PI * 3.1 * turns * i / count));
    return values;
}

// An angle series that swings across north, folded into [0, 360).
QVector<double> acrossNorth(int count)
{
    QVector<double> values = wave(count, 0.0, 25.0, 1.5);
    for (double &value : values)
        value = std::fmod(value + 360.0, 360.0);
    return values;
}

void addPlot2DSamples(QVector<GallerySample> &samples)
{
    const QString type = QStringLiteral("Plot2D");
    const char *slot = "readValToHistory";
    // 600 samples fill the widest gallery chart (400 pixels, 1.5 per pixel).
    const QVector<double> speed = wave(600, 6.5, 0.6, 2.0);
    samples.append({type,
                    QStringLiteral("speed"),
                    settings({{"Element", type},
                              {"ValueID", 103},
                              {"Name", "Boat Speed"},
                              {"Unit", 12},
                              {"TrailingDigits", 2},
                              {"Color", "lime"},
                              {"Autoscale", true},
                              {"Timespan", 60000}}),
                    {{103, {speed.last(), 1}}},
                    {{103, speed}},
                    slot});
    const QVector<double> heading = acrossNorth(600);
    samples.append({type,
                    QStringLiteral("heading"),
                    settings({{"Element", type},
                              {"ValueID", 101},
                              {"Name", "Heading"},
                              {"Unit", 3},
                              {"Type", 3},
                              {"LeadingDigits", 3},
                              {"Color", "#3060ff"},
                              {"Autoscale", true},
                              {"Timespan", 600000}}),
                    {{101, {heading.last(), 1}}},
                    {{101, heading}},
                    slot});
    const QVector<double> depth = wave(600, 8.0, 3.0, 1.0);
    samples.append({type,
                    QStringLiteral("depth"),
                    settings({{"Element", type},
                              {"ValueID", 106},
                              {"Name", "Depth"},
                              {"Unit", 1},
                              {"Type", 5},
                              {"TrailingDigits", 1},
                              {"Color", "orange"},
                              {"manualMin", "0"},
                              {"manualMax", "20"},
                              {"Timespan", 3600000}}),
                    {{106, {depth.last(), 3}}},
                    {{106, depth}},
                    slot});
    // No history yet: the current value, placeholders for the extremes.
    samples.append({type,
                    QStringLiteral("empty"),
                    settings({{"Element", type}, {"ValueID", 112}, {"Unit", 12}, {"Autoscale", true}}),
                    {{112, {12.0, 1}}}});
}

void addWindProfileSamples(QVector<GallerySample> &samples)
{
    const QString type = QStringLiteral("WindProfile");
    const char *slot = "readValuesToHistory";
    // 480 samples fill the tallest gallery profile (320 pixels).
    const QVector<double> direction = acrossNorth(480);
    const QVector<double> speed = wave(480, 14.0, 3.0, 2.5);
    samples.append({type,
                    QStringLiteral("true"),
                    settings({{"Element", type}, {"Timespan", 1800000}}),
                    {{115, {direction.last(), 1}}, {112, {speed.last(), 1}}},
                    {{115, direction}, {112, speed}},
                    slot});
    samples.append({type,
                    QStringLiteral("magnetic"),
                    settings({{"Element", type}, {"Timespan", 600000}, {"magnetic", true}}),
                    {{196, {direction.last(), 1}}, {112, {speed.last(), 1}}},
                    {{196, direction}, {112, speed}},
                    slot});
    samples.append(
        {type, QStringLiteral("empty"), settings({{"Element", type}}), {{115, {94.0, 1}}, {112, {11.7, 1}}}});
}

// A sample whose face gets properties that do not come from live values.
GallerySample withFace(const QString &type, const QString &name, const ElementConfig &config,
                       const QVariantMap &face)
{
    GallerySample sample {type, name, config, {}};
    sample.face = face;
    return sample;
}

// The pictures are the simulated server box's media files (qrc:/media/),
// shown by the face as if loaded from the server.
void addPictureSamples(QVector<GallerySample> &samples)
{
    const QString type = QStringLiteral("Picture");
    samples.append(withFace(type, QStringLiteral("fit"),
                            settings({{"Element", type}, {"Picture", QStringList {"Boat Image"}}}),
                            {{QStringLiteral("imageSource"), QStringLiteral("qrc:/media/boat.png")}}));
    samples.append(
        withFace(type, QStringLiteral("stretch"),
                 settings({{"Element", type}, {"Picture", QStringList {"Standby Image"}}, {"Stretch", true}}),
                 {{QStringLiteral("imageSource"), QStringLiteral("qrc:/media/standby.png")}}));
    samples.append({type, QStringLiteral("nopicture"), settings({{"Element", type}}), {}});
}

void addVideoSamples(QVector<GallerySample> &samples)
{
    const QString type = QStringLiteral("Video");
    samples.append(
        {type, QStringLiteral("novideo"), settings({{"Element", type}, {"Video", QStringList()}}), {}});
}

void addAlarmListSamples(QVector<GallerySample> &samples)
{
    const QString type = QStringLiteral("AlarmList");
    samples.append(
        withFace(type, QStringLiteral("alarms"), settings({{"Element", type}}),
                 {{QStringLiteral("alarms"),
                   QStringList {"Depth", "Bilge pump running", "Fire in the engine room, starboard side"}}}));
    samples.append({type, QStringLiteral("noalarms"), settings({{"Element", type}}), {}});
}

void addGaugeSamples(QVector<GallerySample> &samples)
{
    const QString type = QStringLiteral("Gauge");
    samples.append({type,
                    QStringLiteral("speed"),
                    settings({{"Element", type},
                              {"ValueID", 103},
                              {"Name", "Boat Speed"},
                              {"Unit", 12},
                              {"TrailingDigits", 1}}),
                    {{103, {6.87, 1}}}});
    samples.append({type,
                    QStringLiteral("wide"),
                    settings({{"Element", type},
                              {"ValueID", 112},
                              {"Name", "Apparent Wind Angle"},
                              {"Unit", 3},
                              {"Type", 4},
                              {"minimumValue", -180},
                              {"maximumValue", 180},
                              {"labelStepSize", 30},
                              {"minorTickmarkCount", 2},
                              {"minimumDisplayAngle", -180},
                              {"maximumDisplayAngle", 180},
                              {"lowerLimitValue", -150},
                              {"upperLimitValue", 150}}),
                    {{112, {-38.4, 1}}}});
    samples.append({type,
                    QStringLiteral("pinned"),
                    settings({{"Element", type},
                              {"ValueID", 106},
                              {"Name", "Depth"},
                              {"Unit", 1},
                              {"TrailingDigits", 1},
                              {"maximumValue", 10},
                              {"labelStepSize", 1},
                              {"minorTickmarkCount", 0},
                              {"lowerLimitValue", 3},
                              {"upperLimitValue", 11}}),
                    {{106, {25.0, 3}}}});
    samples.append({type,
                    QStringLiteral("nodata"),
                    settings({{"Element", type},
                              {"ValueID", 110},
                              {"Name", "Barometric Pressure"},
                              {"Unit", 18},
                              {"labelStepSize", 0},
                              {"NoDescription", true}}),
                    {{110, {0.0, 0}}}});
}

void addBarGaugeSamples(QVector<GallerySample> &samples, const QString &type)
{
    samples.append(
        {type,
         QStringLiteral("default"),
         settings(
             {{"Element", type}, {"ValueID", 116}, {"Name", "Heel"}, {"Unit", 3}, {"TrailingDigits", 1}}),
         {{116, {42.0, 1}}}});
    samples.append({type,
                    QStringLiteral("limits"),
                    settings({{"Element", type},
                              {"ValueID", 112},
                              {"Name", "Apparent Wind Angle"},
                              {"Unit", 3},
                              {"Type", 4},
                              {"minimumValue", -50},
                              {"maximumValue", 50},
                              {"labelStepSize", 25},
                              {"minorTickmarkCount", 5},
                              {"lowerLimitValue", -20},
                              {"upperLimitValue", 30},
                              {"lowerLimitColor", "#2080ff"},
                              {"upperLimitColor", "magenta"}}),
                    {{112, {-12.0, 1}}}});
    samples.append({type,
                    QStringLiteral("fill"),
                    settings({{"Element", type},
                              {"ValueID", 103},
                              {"Name", "Boat Speed"},
                              {"Unit", 12},
                              {"TrailingDigits", 2},
                              {"maximumValue", 12},
                              {"labelStepSize", 2},
                              {"minorTickmarkCount", 2},
                              {"lowerLimitValue", 0},
                              {"upperLimitValue", 12},
                              {"fill2needle", true},
                              {"barWidthPercentage", 60}}),
                    {{103, {3.6, 1}}}});
    samples.append({type,
                    QStringLiteral("alarm"),
                    settings({{"Element", type},
                              {"ValueID", 106},
                              {"Name", "Depth"},
                              {"Unit", 1},
                              {"TrailingDigits", 1},
                              {"maximumValue", 20},
                              {"labelStepSize", 5},
                              {"lowerLimitValue", 3},
                              {"upperLimitValue", 20}}),
                    {{106, {2.4, 3}}}});
    samples.append({type,
                    QStringLiteral("beyond"),
                    settings({{"Element", type},
                              {"ValueID", 108},
                              {"Name", "Sea Temperature"},
                              {"Unit", 4},
                              {"TrailingDigits", 1},
                              {"maximumValue", 30},
                              {"labelStepSize", 0},
                              {"NoDescription", true}}),
                    {{108, {34.5, 1}}}});
    samples.append(
        {type,
         QStringLiteral("nodata"),
         settings({{"Element", type}, {"ValueID", 110}, {"Name", "Barometric Pressure"}, {"Unit", 18}}),
         {{110, {0.0, 0}}}});
}

void addSevenSegmentSamples(QVector<GallerySample> &samples)
{
    const QString type = QStringLiteral("SevenSegment");
    samples.append({type,
                    QStringLiteral("speed"),
                    settings({{"Element", type}, {"ValueID", 103}, {"Unit", 12}, {"TrailingDigits", 1}}),
                    {{103, {6.87, 1}}}});
    samples.append({type,
                    QStringLiteral("negative"),
                    settings({{"Element", type},
                              {"ValueID", 112},
                              {"Unit", 3},
                              {"Type", 4},
                              {"TrailingDigits", 1},
                              {"Color", "lime"}}),
                    {{112, {-2.5, 1}}}});
    samples.append({type,
                    QStringLiteral("cut"),
                    settings({{"Element", type},
                              {"ValueID", 110},
                              {"Unit", 18},
                              {"TrailingDigits", 1},
                              {"Color", "#3060ff"}}),
                    {{110, {1234.5, 1}}}});
    samples.append(
        {type,
         QStringLiteral("alarm"),
         settings(
             {{"Element", type}, {"ValueID", 106}, {"Unit", 1}, {"TrailingDigits", 1}, {"Color", "orange"}}),
         {{106, {2.4, 3}}}});
    samples.append({type,
                    QStringLiteral("inverted"),
                    settings({{"Element", type},
                              {"ValueID", 113},
                              {"Unit", 12},
                              {"TrailingDigits", 1},
                              {"Color", "yellow"},
                              {"Inverted", true}}),
                    {{113, {14.3, 1}}}});
    samples.append({type,
                    QStringLiteral("nodata"),
                    settings({{"Element", type}, {"ValueID", 108}, {"Unit", 4}, {"Color", "white"}}),
                    {{108, {0.0, 0}}}});
}

// Cards and needles turn for 120 ms after a value arrives.
constexpr int TurnSettleMs = 250;

void addCompassSamples(QVector<GallerySample> &samples)
{
    const QString type = QStringLiteral("Compass");
    samples.append({type,
                    QStringLiteral("modern-static"),
                    settings({{"Element", type},
                              {"Mode", "modern"},
                              {"Needle", "static"},
                              {"Text_HDG", true},
                              {"Text_String", true}}),
                    {{101, {57.4, 1}}}});
    samples.append({type,
                    QStringLiteral("modern-dynamic-turnbar"),
                    settings({{"Element", type},
                              {"Mode", "modern"},
                              {"Needle", "dynamic"},
                              {"Text_HDG", true},
                              {"turnBarOn", true},
                              {"turnBarRes", "FULL"}}),
                    {{101, {123.0, 1}}}});
    samples.append({type,
                    QStringLiteral("pirates-static"),
                    settings({{"Element", type},
                              {"Mode", "pirates"},
                              {"Needle", "static"},
                              {"Text_HDG", true},
                              {"Text_String", true},
                              {"turnBarOn", true}}),
                    {{101, {301.6, 1}}}});
    samples.append(
        {type,
         QStringLiteral("pirates-dynamic"),
         settings({{"Element", type}, {"Mode", "pirates"}, {"Needle", "dynamic"}, {"Text_String", true}}),
         {{101, {212.0, 1}}}});
}

void addWindInstrumentSamples(QVector<GallerySample> &samples)
{
    const QString type = QStringLiteral("WindInstrument");
    const QMap<int, SampleValue> beating {{114, {42.0, 1}},  {113, {27.5, 1}}, {151, {40.0, 1}},
                                          {112, {14.25, 1}}, {111, {19.8, 1}}, {150, {-24.0, 1}}};
    samples.append({type, QStringLiteral("all"),
                    settings({{"Element", type},
                              {"AWA", true},
                              {"TWA", true},
                              {"OPT_TWA", true},
                              {"Text_AW", true},
                              {"Text_TW", true},
                              {"Text_OPT", true},
                              {"Windex", true},
                              {"Hist_AWA", true},
                              {"Hist_TWA", true},
                              {"Hist_OPT_TWA", true}}),
                    beating});
    samples.append({type,
                    QStringLiteral("needles"),
                    settings({{"Element", type}, {"AWA", true}, {"TWA", true}, {"OPT_TWA", true}}),
                    {{114, {-135.0, 1}}, {113, {-110.0, 1}}, {151, {-150.0, 1}}}});
    samples.append({type, QStringLiteral("bare"), settings({{"Element", type}}), {}});
}

void addTelltaleSamples(QVector<GallerySample> &samples)
{
    const QString type = QStringLiteral("Telltale");
    const auto sample = [&](const char *name, const QVariant &port, const QVariant &starboard) {
        samples.append(
            {type,
             QString::fromLatin1(name),
             settings({{"Element", type}, {"Title", "Genoa top"}, {"PortID", 1501}, {"StbID", 1503}}),
             {{1501, {port, 1}}, {1503, {starboard, 1}}}});
    };
    sample("laminar", 1, 1);
    sample("turbulent", 2, 2);
    sample("mixed", 1, 2);
    sample("furled", 0, 0);
    samples.append({type,
                    QStringLiteral("unknown"),
                    settings({{"Element", type}, {"Title", "Main"}, {"PortID", 1501}, {"StbID", 1503}}),
                    {{1501, {0, 0}}}});
}

} // namespace

QVector<GallerySample> gallerySamples()
{
    QVector<GallerySample> samples;
    addValueSamples(samples);
    addPlot2DSamples(samples);
    addWindProfileSamples(samples);
    addGaugeSamples(samples);
    addBarGaugeSamples(samples, QStringLiteral("BarGauge"));
    addBarGaugeSamples(samples, QStringLiteral("VBarGauge"));
    addSevenSegmentSamples(samples);
    addCompassSamples(samples);
    addWindInstrumentSamples(samples);
    addTelltaleSamples(samples);
    addPictureSamples(samples);
    addVideoSamples(samples);
    addAlarmListSamples(samples);
    // Needles and markers move over 240 ms; the scales paint on a canvas.
    for (GallerySample &sample : samples) {
        if (sample.type == QLatin1String("Gauge") || sample.type.endsWith(QLatin1String("BarGauge")))
            sample.settleMs = 300;
        else if (sample.type == QLatin1String("Compass") || sample.type == QLatin1String("WindInstrument"))
            sample.settleMs = TurnSettleMs;
    }
    return samples;
}
