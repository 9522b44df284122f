#include "gallerysamples.h"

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
                              {"ValueID", 112},
                              {"Name", "Apparent Wind Angle"},
                              {"Unit", 3},
                              {"Type", 4},
                              {"AngleIndicator", true},
                              {"TrailingDigits", 0},
                              {"Color", "lime"}}),
                    {{112, {-38.4, 1}}}});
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
                              {"ValueID", 113},
                              {"Name", "True Wind Speed"},
                              {"Unit", 12},
                              {"TrailingDigits", 1},
                              {"Color", "yellow"},
                              {"Inverted", true}}),
                    {{113, {14.3, 1}}}});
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

} // namespace

QVector<GallerySample> gallerySamples()
{
    QVector<GallerySample> samples;
    addValueSamples(samples);
    addGaugeSamples(samples);
    addBarGaugeSamples(samples, QStringLiteral("BarGauge"));
    addBarGaugeSamples(samples, QStringLiteral("VBarGauge"));
    addSevenSegmentSamples(samples);
    // Needles and markers move over 240 ms; the scales paint on a canvas.
    for (GallerySample &sample : samples) {
        if (sample.type == QLatin1String("Gauge") || sample.type.endsWith(QLatin1String("BarGauge")))
            sample.settleMs = 300;
    }
    return samples;
}
