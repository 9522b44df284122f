#pragma once

#include <QMetaType>
#include <QVariant>
#include <QVector>

#include <cstdint>

// One requested live value: four bytes in memory and on the wire.
struct ValueRequest
{
    std::int16_t dataId = 0;
    std::uint8_t unit = 0;
    std::uint8_t flag = 1;

    ValueRequest() = default;
    constexpr ValueRequest(int id, int unitCode, int requestFlag = 1)
        : dataId(static_cast<std::int16_t>(id))
        , unit(static_cast<std::uint8_t>(unitCode))
        , flag(static_cast<std::uint8_t>(requestFlag))
    {
    }

    friend bool operator==(const ValueRequest &a, const ValueRequest &b)
    {
        return a.dataId == b.dataId && a.unit == b.unit && a.flag == b.flag;
    }
    friend bool operator!=(const ValueRequest &a, const ValueRequest &b) { return !(a == b); }
};
static_assert(sizeof(ValueRequest) == 4, "ValueRequest is four bytes on the wire");

// One received live value: the client's own request it answers, the status
// byte (0 no data, 2 unreliable, 3 alarm, anything else valid) and the value
// (double, QString or int).
struct Response
{
    enum Status { NoData = 0, Valid = 1, Unreliable = 2, Alarm = 3 };

    ValueRequest request;
    int status = 0;
    QVariant value;
};

using ResponseValues = QVector<Response>;

Q_DECLARE_METATYPE(ValueRequest)
Q_DECLARE_METATYPE(Response)
Q_DECLARE_METATYPE(ResponseValues)
