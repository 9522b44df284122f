#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

// Whether a JSON number converts to int without overflow: an integer in int's
// range, or a finite floating-point number whose integral part is (the
// conversion cuts it toward zero). Converting any other number is undefined.
inline bool fitsInt(const nlohmann::json &value)
{
    using json = nlohmann::json;
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();
    if (value.is_number_unsigned())
        return value.get<json::number_unsigned_t>() <= json::number_unsigned_t(highest);
    if (value.is_number_integer())
        return value.get<json::number_integer_t>() >= lowest
            && value.get<json::number_integer_t>() <= highest;
    if (value.is_number_float()) {
        const double d = value.get<double>();
        return std::isfinite(d) && d > double(lowest) - 1.0 && d < double(highest) + 1.0;
    }
    return false;
}
