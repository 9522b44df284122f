/*
 * Builds the fixed list of samples that main renders. One helper per element type appends its
 * set-ups to a single vector, in the order gallerySamples() calls them. TypeSamples binds that
 * vector and a type name, so every sample it adds carries the type both in its type field and in
 * its settings. live() also wires a single data id into the settings and the value map. Chart
 * samples additionally get series generated by wave() and acrossNorth(), plus the name of the slot
 * that samples them, and a last pass gives the animated types a settle time before they are
 * grabbed.
 */
#include "gallerysamples.h"

#include <cmath>

namespace {

// Turns a literal list of key/value pairs into element settings; a repeated key keeps its last
// value because QMap::insert overwrites.
ElementConfig settings(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    ElementConfig map;
    for (const auto &entry : entries)
        map.insert(QString::fromLatin1(entry.first), entry.second);
    return map;
}

// The samples of one element type, each with the type in its settings as
// "Element".
class TypeSamples
{
public:
    using Entries = std::initializer_list<std::pair<const char *, QVariant>>;

    // Holds a reference to the caller's vector, so it must not outlive it; each helper below uses
    // one as a local or a temporary.
    TypeSamples(QVector<GallerySample> &samples, const QString &type)
        : m_samples(samples)
        , m_type(type)
    {
    }

    // A sample with these settings and live values; the reference holds until
    // the next sample is added.
    GallerySample &add(const char *name, Entries entries, const QMap<int, SampleValue> &values = {})
    {
        ElementConfig config = settings(entries);
        // Inserted after the entries, so an "Element" entry given by the caller is replaced by the
        // type.
        config.insert(QStringLiteral("Element"), m_type);
        // The series, sampling slot, settle time and face take their defaults here; callers set
        // them afterwards on the returned reference.
        m_samples.append({m_type, QString::fromLatin1(name), config, values});
        return m_samples.last();
    }

    // A sample showing one live value: its data id goes into the settings as
    // "ValueID".
    GallerySample &live(const char *name, int valueId, const SampleValue &value, Entries entries)
    {
        GallerySample &sample = add(name, entries, {{valueId, value}});
        // Inserted after add(), so this overrides any "ValueID" in the entries.
        sample.config.insert(QStringLiteral("ValueID"), valueId);
        return sample;
    }

private:
    QVector<GallerySample> &m_samples;
    const QString m_type;
};

// Each sample shows one live value. The numeric Unit and Type settings and the status values are
// handed to the element as they stand. "text" gives a string rather than a number as its value,
// and "nodata" a zero value with status 0.
void addValueSamples(QVector<GallerySample> &samples)
{
    TypeSamples value(samples, QStringLiteral("Value"));
    value.live("speed", 103, {6.87, 1},
               {{"Name", "Boat Speed"}, {"Unit", 12}, {"TrailingDigits", 2}, {"Color", "white"}});
    value.live("angle", 113, {-38.4, 1},
               {{"Name", "Apparent Wind Angle"},
                {"Unit", 3},
                {"Type", 4},
                {"AngleIndicator", true},
                {"TrailingDigits", 0},
                {"Color", "lime"}});
    value.live("heading", 101, {7.2, 1},
               {{"Name", "Heading"}, {"Unit", 3}, {"Type", 3}, {"LeadingDigits", 3}, {"Color", "#3060ff"}});
    value.live("alarm", 106, {2.4, 3},
               {{"Name", "Depth"}, {"Unit", 1}, {"TrailingDigits", 1}, {"Color", "orange"}});
    value.live("inverted", 112, {14.3, 1},
               {{"Name", "True Wind Speed"},
                {"Unit", 12},
                {"TrailingDigits", 1},
                {"Color", "yellow"},
                {"Inverted", true}});
    value.live("text", 126, {QStringLiteral("12:34:56"), 1}, {{"Name", "Time"}, {"NoDescription", false}});
    value.live("nodescription", 103, {6.9, 1},
               {{"Name", "Boat Speed"}, {"Unit", 12}, {"TrailingDigits", 1}, {"NoDescription", true}});
    value.live("nodata", 131, {0.0, 0}, {{"Name", "Barometric Pressure"}, {"Unit", 18}});
}

// A smooth series of `count` values around `base`, ending at its last value.
QVector<double> wave(int count, double base, double amplitude, double turns)
{
    QVector<double> values;
    values.reserve(count);
    // The value is a sine of the given number of turns plus a second sine at 3.1 times the rate
    // and 0.3 of the amplitude. It therefore stays within base ± 1.3 × amplitude, and at i = 0
    // both sines are 0, giving exactly base. For wave(600, 6.5, 0.6, 2.0) the series starts at 6.5
    // and never leaves 5.72 to 7.28. A count of 0 gives an empty vector.
    for (int i = 0; i < count; ++i)
        values.append(base + amplitude * std::sin(2.0 * M_PI * turns * i / count)
                      + 0.3 * amplitude * std::sin(2.0 * M_PI * 3.1 * turns * i / count));
    return values;
}

// An angle series that swings across north, folded into [0, 360).
QVector<double> acrossNorth(int count)
{
    // With base 0 and amplitude 25 the raw values stay within ±32.5. Adding 360 makes each one
    // positive before fmod, so -10 becomes 350 and 10 stays 10.
    QVector<double> values = wave(count, 0.0, 25.0, 1.5);
    for (double &value : values)
        value = std::fmod(value + 360.0, 360.0);
    return values;
}

void addPlot2DSamples(QVector<GallerySample> &samples)
{
    TypeSamples plot(samples, QStringLiteral("Plot2D"));
    // A chart of one value: the last of its series is the live value.
    const auto chart = [&](const char *name, int valueId, const QVector<double> &series, int status,
                           TypeSamples::Entries entries) {
        // The live value and its status come from the series' last element, so the current reading
        // matches the end of the drawn history.
        GallerySample &sample = plot.live(name, valueId, {series.last(), status}, entries);
        sample.series = {{valueId, series}};
        // feedSeries looks this slot up by name with "()" appended, and skips the series when the
        // element has no such slot.
        sample.samplingSlot = "readValToHistory";
    };
    // 600 samples fill the widest gallery chart (400 pixels, 1.5 per pixel).
    chart("speed", 103, wave(600, 6.5, 0.6, 2.0), 1,
          {{"Name", "Boat Speed"},
           {"Unit", 12},
           {"TrailingDigits", 2},
           {"Color", "lime"},
           {"Autoscale", true},
           {"Timespan", 60000}});
    chart("heading", 101, acrossNorth(600), 1,
          {{"Name", "Heading"},
           {"Unit", 3},
           {"Type", 3},
           {"LeadingDigits", 3},
           {"Color", "#3060ff"},
           {"Autoscale", true},
           {"Timespan", 600000}});
    // manualMin and manualMax are given as strings. Status 3 applies only to the final live reply,
    // because every series value is sent with status 1.
    chart("depth", 106, wave(600, 8.0, 3.0, 1.0), 3,
          {{"Name", "Depth"},
           {"Unit", 1},
           {"Type", 5},
           {"TrailingDigits", 1},
           {"Color", "orange"},
           {"manualMin", "0"},
           {"manualMax", "20"},
           {"Timespan", 3600000}});
    // No history yet: the current value, placeholders for the extremes.
    plot.live("empty", 112, {12.0, 1}, {{"Unit", 12}, {"Autoscale", true}});
}

void addWindProfileSamples(QVector<GallerySample> &samples)
{
    // Both samples share one speed series and one 480-step direction series, each keyed by its own
    // id. As in chart() for plots, the live values are the series' last elements.
    TypeSamples profile(samples, QStringLiteral("WindProfile"));
    const char *slot = "readValuesToHistory";
    // 480 samples fill the tallest gallery profile (320 pixels).
    const QVector<double> direction = acrossNorth(480);
    const QVector<double> speed = wave(480, 14.0, 3.0, 2.5);
    GallerySample &trueWind = profile.add("true", {{"Timespan", 1800000}},
                                          {{115, {direction.last(), 1}}, {112, {speed.last(), 1}}});
    trueWind.series = {{115, direction}, {112, speed}};
    trueWind.samplingSlot = slot;
    GallerySample &magnetic = profile.add("magnetic", {{"Timespan", 600000}, {"magnetic", true}},
                                          {{196, {direction.last(), 1}}, {112, {speed.last(), 1}}});
    magnetic.series = {{196, direction}, {112, speed}};
    magnetic.samplingSlot = slot;
    // This sample has live values but no series or sampling slot, so feedSeries returns at once
    // and only the two replies arrive.
    profile.add("empty", {}, {{115, {94.0, 1}}, {112, {11.7, 1}}});
}

// The pictures are the simulated server box's media files (qrc:/media/),
// shown by the face as if loaded from the server.
void addPictureSamples(QVector<GallerySample> &samples)
{
    TypeSamples picture(samples, QStringLiteral("Picture"));
    // add() returns a reference into the vector, and it is used right away, before any further
    // append can move it.
    picture.add("fit", {{"Picture", QStringList {"Boat Image"}}}).face
        = {{QStringLiteral("imageSource"), QStringLiteral("qrc:/media/boat.png")}};
    picture.add("stretch", {{"Picture", QStringList {"Standby Image"}}, {"Stretch", true}}).face
        = {{QStringLiteral("imageSource"), QStringLiteral("qrc:/media/standby.png")}};
    picture.add("nopicture", {});
}

void addVideoSamples(QVector<GallerySample> &samples)
{
    // A temporary TypeSamples is enough for a single sample.
    TypeSamples(samples, QStringLiteral("Video")).add("novideo", {{"Video", QStringList()}});
}

void addAlarmListSamples(QVector<GallerySample> &samples)
{
    TypeSamples list(samples, QStringLiteral("AlarmList"));
    // Three alarm names of very different lengths are set straight on the face, since no live
    // value carries them.
    list.add("alarms", {}).face
        = {{QStringLiteral("alarms"),
            QStringList {"Depth", "Bilge pump running", "Fire in the engine room, starboard side"}}};
    list.add("noalarms", {});
}

void addGaugeSamples(QVector<GallerySample> &samples)
{
    TypeSamples gauge(samples, QStringLiteral("Gauge"));
    // Each gauge sample shows one live value; the scale settings differ per sample.
    gauge.live("speed", 103, {6.87, 1}, {{"Name", "Boat Speed"}, {"Unit", 12}, {"TrailingDigits", 1}});
    gauge.live("wide", 112, {-38.4, 1},
               {{"Name", "Apparent Wind Angle"},
                {"Unit", 3},
                {"Type", 4},
                {"minimumValue", -180},
                {"maximumValue", 180},
                {"labelStepSize", 30},
                {"minorTickmarkCount", 2},
                {"minimumDisplayAngle", -180},
                {"maximumDisplayAngle", 180},
                {"lowerLimitValue", -150},
                {"upperLimitValue", 150}});
    // The value 25 lies above both the configured maximum of 10 and the upper limit of 11.
    gauge.live("pinned", 106, {25.0, 3},
               {{"Name", "Depth"},
                {"Unit", 1},
                {"TrailingDigits", 1},
                {"maximumValue", 10},
                {"labelStepSize", 1},
                {"minorTickmarkCount", 0},
                {"lowerLimitValue", 3},
                {"upperLimitValue", 11}});
    gauge.live(
        "nodata", 131, {0.0, 0},
        {{"Name", "Barometric Pressure"}, {"Unit", 18}, {"labelStepSize", 0}, {"NoDescription", true}});
}

// Shared by BarGauge and VBarGauge: the same six set-ups are added once per type name, each with
// that name in its settings.
void addBarGaugeSamples(QVector<GallerySample> &samples, const QString &type)
{
    TypeSamples bar(samples, type);
    bar.live("default", 116, {42.0, 1}, {{"Name", "Heel"}, {"Unit", 3}, {"TrailingDigits", 1}});
    bar.live("limits", 112, {-12.0, 1},
             {{"Name", "Apparent Wind Angle"},
              {"Unit", 3},
              {"Type", 4},
              {"minimumValue", -50},
              {"maximumValue", 50},
              {"labelStepSize", 25},
              {"minorTickmarkCount", 5},
              {"lowerLimitValue", -20},
              {"upperLimitValue", 30},
              {"lowerLimitColor", "#2080ff"},
              {"upperLimitColor", "magenta"}});
    bar.live("fill", 103, {3.6, 1},
             {{"Name", "Boat Speed"},
              {"Unit", 12},
              {"TrailingDigits", 2},
              {"maximumValue", 12},
              {"labelStepSize", 2},
              {"minorTickmarkCount", 2},
              {"lowerLimitValue", 0},
              {"upperLimitValue", 12},
              {"fill2needle", true},
              {"barWidthPercentage", 60}});
    bar.live("alarm", 106, {2.4, 3},
             {{"Name", "Depth"},
              {"Unit", 1},
              {"TrailingDigits", 1},
              {"maximumValue", 20},
              {"labelStepSize", 5},
              {"lowerLimitValue", 3},
              {"upperLimitValue", 20}});
    // The value 34.5 lies above the configured maximum of 30.
    bar.live("beyond", 108, {34.5, 1},
             {{"Name", "Sea Temperature"},
              {"Unit", 4},
              {"TrailingDigits", 1},
              {"maximumValue", 30},
              {"labelStepSize", 0},
              {"NoDescription", true}});
    bar.live("nodata", 131, {0.0, 0}, {{"Name", "Barometric Pressure"}, {"Unit", 18}});
}

void addSevenSegmentSamples(QVector<GallerySample> &samples)
{
    TypeSamples digits(samples, QStringLiteral("SevenSegment"));
    digits.live("speed", 103, {6.87, 1}, {{"Unit", 12}, {"TrailingDigits", 1}});
    digits.live("negative", 112, {-2.5, 1},
                {{"Unit", 3}, {"Type", 4}, {"TrailingDigits", 1}, {"Color", "lime"}});
    // A value of 1234.5 with one trailing digit.
    digits.live("cut", 131, {1234.5, 1}, {{"Unit", 18}, {"TrailingDigits", 1}, {"Color", "#3060ff"}});
    digits.live("alarm", 106, {2.4, 3}, {{"Unit", 1}, {"TrailingDigits", 1}, {"Color", "orange"}});
    digits.live("inverted", 113, {14.3, 1},
                {{"Unit", 12}, {"TrailingDigits", 1}, {"Color", "yellow"}, {"Inverted", true}});
    digits.live("nodata", 108, {0.0, 0}, {{"Unit", 4}, {"Color", "white"}});
}

// Cards and needles turn for 120 ms after a value arrives.
constexpr int TurnSettleMs = 250;

void addCompassSamples(QVector<GallerySample> &samples)
{
    TypeSamples compass(samples, QStringLiteral("Compass"));
    // Four combinations of face mode and needle style, each with one heading value on id 101 and
    // different text and turn-bar settings.
    compass.add("modern-static",
                {{"Mode", "modern"}, {"Needle", "static"}, {"Text_HDG", true}, {"Text_String", true}},
                {{101, {57.4, 1}}});
    compass.add("modern-dynamic-turnbar",
                {{"Mode", "modern"},
                 {"Needle", "dynamic"},
                 {"Text_HDG", true},
                 {"turnBarOn", true},
                 {"turnBarRes", "FULL"}},
                {{101, {123.0, 1}}});
    compass.add("pirates-static",
                {{"Mode", "pirates"},
                 {"Needle", "static"},
                 {"Text_HDG", true},
                 {"Text_String", true},
                 {"turnBarOn", true}},
                {{101, {301.6, 1}}});
    compass.add("pirates-dynamic", {{"Mode", "pirates"}, {"Needle", "dynamic"}, {"Text_String", true}},
                {{101, {212.0, 1}}});
}

void addWindInstrumentSamples(QVector<GallerySample> &samples)
{
    TypeSamples wind(samples, QStringLiteral("WindInstrument"));
    // All six values are offered for the "all" sample. render() answers only the ids the element
    // requests, so any id it does not ask for is never sent.
    const QMap<int, SampleValue> beating {{114, {42.0, 1}},  {113, {27.5, 1}}, {151, {40.0, 1}},
                                          {112, {14.25, 1}}, {111, {19.8, 1}}, {150, {-24.0, 1}}};
    wind.add("all",
             {{"AWA", true},
              {"TWA", true},
              {"OPT_TWA", true},
              {"Text_AW", true},
              {"Text_TW", true},
              {"Text_OPT", true},
              {"Windex", true},
              {"Hist_AWA", true},
              {"Hist_TWA", true},
              {"Hist_OPT_TWA", true}},
             beating);
    wind.add("needles", {{"AWA", true}, {"TWA", true}, {"OPT_TWA", true}},
             {{114, {-135.0, 1}}, {113, {-110.0, 1}}, {151, {-150.0, 1}}});
    // No settings beyond "Element" and no values, so no request gets a reply.
    wind.add("bare", {});
}

void addTelltaleSamples(QVector<GallerySample> &samples)
{
    TypeSamples telltale(samples, QStringLiteral("Telltale"));
    // Every telltale sample shares the title and the ids 1501 and 1503 and differs only in the two
    // values.
    const auto sample = [&](const char *name, const QVariant &port, const QVariant &starboard) {
        telltale.add(name, {{"Title", "Genoa top"}, {"PortID", 1501}, {"StbID", 1503}},
                     {{1501, {port, 1}}, {1503, {starboard, 1}}});
    };
    sample("laminar", 1, 1);
    sample("turbulent", 2, 2);
    sample("mixed", 1, 2);
    sample("furled", 0, 0);
    // Only the port id has an entry, with status 0; the starboard id gets no reply.
    telltale.add("unknown", {{"Title", "Main"}, {"PortID", 1501}, {"StbID", 1503}}, {{1501, {0, 0}}});
}

} // namespace

QVector<GallerySample> gallerySamples()
{
    // The order of these calls sets the order of the samples, which main keeps for the rows of
    // each type's sheet.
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
        // endsWith catches both BarGauge and VBarGauge. Types not listed keep settleMs 0 and are
        // grabbed at once.
        if (sample.type == QLatin1String("Gauge") || sample.type.endsWith(QLatin1String("BarGauge")))
            sample.settleMs = 300;
        else if (sample.type == QLatin1String("Compass") || sample.type == QLatin1String("WindInstrument"))
            sample.settleMs = TurnSettleMs;
    }
    return samples;
}
