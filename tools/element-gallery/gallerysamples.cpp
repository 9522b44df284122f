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
                    {{101, {57.4, 1}}},
                    TurnSettleMs});
    samples.append({type,
                    QStringLiteral("modern-dynamic-turnbar"),
                    settings({{"Element", type},
                              {"Mode", "modern"},
                              {"Needle", "dynamic"},
                              {"Text_HDG", true},
                              {"turnBarOn", true},
                              {"turnBarRes", "FULL"}}),
                    {{101, {123.0, 1}}},
                    TurnSettleMs});
    samples.append({type,
                    QStringLiteral("pirates-static"),
                    settings({{"Element", type},
                              {"Mode", "pirates"},
                              {"Needle", "static"},
                              {"Text_HDG", true},
                              {"Text_String", true},
                              {"turnBarOn", true}}),
                    {{101, {301.6, 1}}},
                    TurnSettleMs});
    samples.append(
        {type,
         QStringLiteral("pirates-dynamic"),
         settings({{"Element", type}, {"Mode", "pirates"}, {"Needle", "dynamic"}, {"Text_String", true}}),
         {{101, {212.0, 1}}},
         TurnSettleMs});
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
                    beating, TurnSettleMs});
    samples.append({type,
                    QStringLiteral("needles"),
                    settings({{"Element", type}, {"AWA", true}, {"TWA", true}, {"OPT_TWA", true}}),
                    {{114, {-135.0, 1}}, {113, {-110.0, 1}}, {151, {-150.0, 1}}},
                    TurnSettleMs});
    samples.append({type, QStringLiteral("bare"), settings({{"Element", type}}), {}, TurnSettleMs});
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
    addCompassSamples(samples);
    addWindInstrumentSamples(samples);
    addTelltaleSamples(samples);
    return samples;
}
