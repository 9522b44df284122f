/*
 * Asks the client for six wind values and keeps them in the WindData the face binds to. configure
 * builds the face's option map and one request per row of the sources table, with an optional
 * override id, then adds the requested ones to the client. handleData walks each whole reply list,
 * rounds and stores the matching values without signals, and then emits both signals once.
 * m_requests and m_requested, indexed by Source, are shared by the two. createItem creates the
 * WindData, and handleData stores nothing before that.
 */
#include "windinstrument.h"

#include "smalldataclient.h"
#include "valuesubscription.h"
#include "winddata.h"

#include <QDebug>
#include <QQuickItem>

#include <cmath>

namespace {

constexpr int DegreeUnit = 3;
constexpr int KnotUnit = 12;

// Each row of this table describes one value. overrideSwitch and overrideId are the setting keys
// that can replace its data id.
struct SourceInfo
{
    WindInstrument::Source source;
    int dataId;
    int unit;
    int flag;
    const char *overrideSwitch;
    const char *overrideId;
    WindData::Field field;
    bool speed; // rounded to 1/100 and given unit 0 for ids 1100 to 1174
};

// In the order configure sets and adds the requests.
const SourceInfo sources[] = {
    {WindInstrument::TrueAngle, 114, DegreeUnit, 1, "overwrite_twa", "overwrite_twa_id", WindData::Twa,
     false},
    {WindInstrument::ApparentAngle, 113, DegreeUnit, 1, "overwrite_awa", "overwrite_awa_id", WindData::Awa,
     false},
    {WindInstrument::OptimalTrueAngle, 151, DegreeUnit, 1, "overwrite_opttwa", "overwrite_opttwa_id",
     WindData::OptTwa, false},
    {WindInstrument::TrueSpeed, 112, KnotUnit, 1, "overwrite_tws", "overwrite_tws_id", WindData::Tws, true},
    {WindInstrument::ApparentSpeed, 111, KnotUnit, 1, "overwrite_aws", "overwrite_aws_id", WindData::Aws,
     true},
    // The raw apparent wind angle is the element's only request with flag 0.
    {WindInstrument::RawApparentAngle, 150, DegreeUnit, 0, "overwrite_awaraw", "overwrite_awaraw_id",
     WindData::AwaRaw, false},
};

// The element menu stores the optimal true wind angle marker switch as
// "OPT_TWA"; configurations written before that used "OPTTWA".
const char optimalMarkerKey[] = "OPT_TWA";
const char legacyOptimalMarkerKey[] = "OPTTWA";
const char optimalMarkerOption[] = "OPTTWA_on";

struct Option
{
    const char *key;
    const char *option;
};

// Each setting key maps to an option name in the face's map. A missing key reads as false.
const Option options[] = {
    {"AWA", "AWA_on"},
    {"TWA", "TWA_on"},
    {optimalMarkerKey, optimalMarkerOption},
    {"Text_AW", "AW_Text_on"},
    {"Text_TW", "TW_Text_on"},
    {"Text_OPT", "OPT_Text_on"},
    {"Windex", "Windex_on"},
    {"Hist_AWA", "Hist_AWA_on"},
    {"Hist_TWA", "Hist_TWA_on"},
    {"Hist_OPT_TWA", "Hist_OPT_TWA_on"},
};

// Rounds to a grid of 1/steps. With steps 100, 12.345 gives 12.35; with steps 15, 30.04 becomes
// 450.6, which rounds to 451 and gives about 30.0667.
double roundTo(double value, double steps)
{
    return std::round(value * steps) / steps; // halves away from zero
}

} // namespace

WindInstrument::WindInstrument(smallDataClient *client, QObject *parent)
    : AbstractElement(QStringLiteral("qrc:/QML/WindInstrument/windinstrument.qml"), parent)
    , m_client(client)
{
    // Before configure, every slot holds the default request and m_requested is all false, so
    // handleData ignores every reply.
    m_requests.fill(DefaultValueRequest);
    if (m_client)
        connect(m_client, &smallDataClient::dataReceived, this, &WindInstrument::handleData);
}

void WindInstrument::createItem(QQmlEngine *engine, QQuickItem *root)
{
    // The WindData and the item are made once; later calls return early.
    if (m_wind)
        return;
    m_wind = new WindData(this);
    AbstractElement::createItem(engine, root);
    qRegisterMetaType<WindData *>();
    setFaceProperty("wind", QVariant::fromValue(m_wind));
}

void WindInstrument::configure(const ElementConfig &config, double textSizeFactor)
{
    Q_UNUSED(textSizeFactor)
    m_config = config;

    QVariantMap faceOptions;
    for (const Option &option : options)
        faceOptions.insert(QLatin1String(option.option), config.value(QLatin1String(option.key)).toBool());
    // The legacy key is read only when the new one is absent: {"OPTTWA": true} turns the marker
    // on, but with "OPT_TWA": false present, the legacy key is ignored.
    if (!config.contains(QLatin1String(optimalMarkerKey)))
        faceOptions.insert(QLatin1String(optimalMarkerOption),
                           config.value(QLatin1String(legacyOptimalMarkerKey)).toBool());
    setFaceProperty("options", faceOptions);

    // The table order differs from the Source order, so each row is stored by its own source field
    // rather than by its position.
    for (const SourceInfo &info : sources) {
        ValueRequest request(info.dataId, info.unit, info.flag);
        bool requested = true;
        // The override applies only when its switch is on and its id is above 0; an id of 0 or
        // below keeps the table's id.
        if (config.value(QLatin1String(info.overrideSwitch)).toBool()) {
            const int id = config.value(QLatin1String(info.overrideId)).toInt();
            if (id > 0) {
                // A refused id leaves this value unrequested and showing
                // nothing; the others are not affected.
                const std::optional<int> dataId = validDataId(id, "WindInstrument", info.overrideId);
                if (dataId)
                    request.dataId = static_cast<qint16>(*dataId);
                else
                    requested = false;
            }
            // The speed unit follows the override id even when that id was refused or is 0: 1120
            // gives unit 0, while 112 or 0 gives knots.
            if (info.speed)
                request.unit = (id >= 1100 && id <= 1174) ? 0 : KnotUnit;
        }
        // Every slot is rewritten, so a value whose override is switched off returns to its table
        // request.
        m_requests[info.source] = request;
        m_requested[info.source] = requested;
    }

    // Without a client, the requests are kept but nothing is asked for.
    if (!m_client)
        return;
    for (const SourceInfo &info : sources)
        if (m_requested[info.source])
            m_client->addValueRequest(m_requests[info.source]);
}

void WindInstrument::handleData(const ResponseValues &list)
{
    // A hidden item or a missing WindData drops the whole reply list.
    if (!m_item || !m_item->isVisible() || !m_wind)
        return;

    for (const Response &response : list) {
        // A no-data entry is skipped, so the stored value keeps its last number.
        if (response.status == Response::NoData)
            continue;
        const double value = response.value.toDouble();
        // An entry is stored into every requested source whose request equals it.
        for (const SourceInfo &info : sources) {
            if (!m_requested[info.source] || response.request != m_requests[info.source])
                continue;
            // Speeds are kept to 1/100 and angles to 1/15 of a unit.
            m_wind->store(info.field, info.speed ? roundTo(value, 100.0) : roundTo(value, 15.0));
        }
    }
    // Both signals fire once per reply list, even when nothing in it matched.
    emit m_wind->windChanged();
    emit m_wind->textChanged();
}
