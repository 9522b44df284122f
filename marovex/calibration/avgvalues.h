#pragma once

#include "valuerequest.h"

#include <QObject>

#include <array>

class SOGRun;
class smallDataClient;

// The live boat speed through water, speed over ground and heel of the
// boatspeed factor run, polled every 100 ms, each with the last 150 values
// received. A reply without data restarts that value's window: a mean is
// taken only over values that follow each other. A window whose newest value
// is older than its span (replies stopped) is not full.
class AVGValues : public QObject
{
    Q_OBJECT
public:
    static constexpr int Slots = 150;
    static constexpr int PollMs = 100;
    static constexpr qint64 SpanMs = Slots * PollMs;

    explicit AVGValues(SOGRun *parent);

    // The mean of the values held for the data id (103, 104 or 139), NaN
    // while none is held.
    double mean(int dataId) const;
    // Whether the window of the data id holds 150 values, the newest of them
    // not older than the span.
    bool isFull(int dataId) const;

public slots:
    void readData(Response res);

private:
    struct Ring
    {
        std::array<double, Slots> values {};
        int position = 0;
        int count = 0;
        qint64 newestMs = 0;
    };
    Ring *ring(int dataId);
    const Ring *ring(int dataId) const;

    smallDataClient *m_channel;
    Ring m_rings[3];
};
