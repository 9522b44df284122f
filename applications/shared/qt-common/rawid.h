#pragma once

// One raw value of the message bus: the sensor ("source") and its raw data
// id ("id"). Passed by value between objects on the GUI thread.
struct RawId
{
    int sensorID = 0;
    int rawID = 0;

    friend bool operator==(const RawId &a, const RawId &b)
    {
        return a.sensorID == b.sensorID && a.rawID == b.rawID;
    }
    friend bool operator!=(const RawId &a, const RawId &b) { return !(a == b); }
};
