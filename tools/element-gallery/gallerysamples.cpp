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

// The pictures are the simulated server box's media files (qrc:/media/),
// shown by the face as if loaded from the server.
void addPictureSamples(QVector<GallerySample> &samples)
{
    const QString type = QStringLiteral("Picture");
    samples.append({type,
                    QStringLiteral("fit"),
                    settings({{"Element", type}, {"Picture", QStringList {"Boat Image"}}}),
                    {},
                    {{QStringLiteral("imageSource"), QStringLiteral("qrc:/media/boat.png")}}});
    samples.append(
        {type,
         QStringLiteral("stretch"),
         settings({{"Element", type}, {"Picture", QStringList {"Standby Image"}}, {"Stretch", true}}),
         {},
         {{QStringLiteral("imageSource"), QStringLiteral("qrc:/media/standby.png")}}});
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
        {type,
         QStringLiteral("alarms"),
         settings({{"Element", type}}),
         {},
         {{QStringLiteral("alarms"),
           QStringList {"Depth", "Bilge pump running", "Fire in the engine room, starboard side"}}}});
    samples.append({type, QStringLiteral("noalarms"), settings({{"Element", type}}), {}});
}

} // namespace

QVector<GallerySample> gallerySamples()
{
    QVector<GallerySample> samples;
    addValueSamples(samples);
    addPictureSamples(samples);
    addVideoSamples(samples);
    addAlarmListSamples(samples);
    return samples;
}
