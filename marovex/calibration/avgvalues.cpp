/*
 * Polls data ids 103, 104 and 139 every PollMs through its own smallDataClient, on a
 * CalibrationTimer tick. It keeps a ring of the last Slots values for each id. readData routes
 * each reply by its data id to that id's ring, and mean and isFull only read the rings.
 */
#include "avgvalues.h"

#include "calibrationclock.h"
#include "smalldataclient.h"
#include "sogrun.h"

#include <cmath>
#include <limits>

namespace {

// The order here sets which entry of m_rings belongs to which id.
const int DataIds[3] = {103, 104, 139};

} // namespace

AVGValues::AVGValues(SOGRun *parent)
    : QObject(parent)
    , m_channel(new smallDataClient(this))
{
    m_channel->addValueRequest(ValueRequest(103, 12, 1));
    m_channel->addValueRequest(ValueRequest(104, 12, 1));
    m_channel->addValueRequest(ValueRequest(139, 3, 1));
    connect(m_channel, &smallDataClient::ServerValue, this, &AVGValues::readData);
    CalibrationTimer *timer = CalibrationClock::createTimer(PollMs, this);
    connect(timer, &CalibrationTimer::timeout, m_channel, &smallDataClient::getServerData);
    timer->start();
}

AVGValues::Ring *AVGValues::ring(int dataId)
{
    return const_cast<Ring *>(static_cast<const AVGValues *>(this)->ring(dataId));
}

const AVGValues::Ring *AVGValues::ring(int dataId) const
{
    for (int i = 0; i < 3; ++i) {
        if (DataIds[i] == dataId)
            return &m_rings[i];
    }
    return nullptr;
}

void AVGValues::readData(Response res)
{
    Ring *values = ring(res.request.dataId);
    if (!values)
        return;
    bool numeric = false;
    const double value = res.value.toDouble(&numeric);
    // A reply with status NoData, a non-numeric value, or NaN or infinity clears the whole ring.
    if (res.status == Response::NoData || !numeric || !std::isfinite(value)) {
        // A gap: values before it do not belong to the same window.
        *values = Ring();
        return;
    }
    // The 151st value wraps to slot 0 and overwrites the oldest. count stays at Slots from then
    // on.
    if (values->position >= Slots)
        values->position = 0;
    values->values[values->position] = value;
    ++values->position;
    values->count = qMin(values->count + 1, int(Slots));
    values->newestMs = CalibrationClock::nowMs();
}

double AVGValues::mean(int dataId) const
{
    const Ring *values = ring(dataId);
    if (!values || values->count == 0)
        return std::numeric_limits<double>::quiet_NaN();
    double sum = 0.0;
    // Summing slots 0 to count-1 is right before and after wrapping: slots fill from 0 and are
    // reused only once all 150 are filled.
    for (int i = 0; i < values->count; ++i)
        sum += values->values[i];
    return sum / values->count;
}

bool AVGValues::isFull(int dataId) const
{
    const Ring *values = ring(dataId);
    // With SpanMs 15000, a ring of 150 values whose newest arrived 15001 ms ago is not full.
    return values && values->count >= Slots && CalibrationClock::nowMs() - values->newestMs <= SpanMs;
}
