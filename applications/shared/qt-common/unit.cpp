/*
 * Maps a one-byte unit code to its display text and converts a base value for display. The table
 * has exactly Unit::Count entries, so any code the constructor accepted indexes inside it.
 */
#include "unit.h"

namespace {

const char *const unitNames[Unit::Count] = {
    "",        "m",       "bar",    "deg",     "\xba" "C", "\xba" "F", "ft",     "ft/s",
    "gal/h",   "gal/nm",  "hours",  "kg",      "kn",       "GPS",      "L/h",    "L/nm",
    "GPS",     "m/s",     "mBar",   "mBar/h",  "mmHg",     "mmHg/h",   "nm",     "N",
    "%",       "%rel",    "RPM",    "psi",     "deg/s",    "GPS",      "24h",    "sec",
    "psi/h",   "uV/V",    "Time",   "Volt",    "BL",       "Adv",      "Board",  "deg/min",
    "kW",      "Nm",      "Tonnes", "Gear",    "km",       "km/h",     "mV",     "Date",
    "L",       "gal",     "A",      "TT",
};

} // namespace

// Any code the table lacks becomes 0, so m_code always stays below Count; for example Unit(-1) and
// Unit(52) both give the empty unit.
Unit::Unit(int code)
    : m_code(isValid(code) ? static_cast<std::uint8_t>(code) : 0)
{
}

const char *Unit::name() const
{
    return unitNames[m_code];
}

bool Unit::isValid(int code)
{
    // The unsigned cast turns a negative code into a large value, so this one comparison rejects
    // -1 as well as 52.
    return static_cast<unsigned>(code) < static_cast<unsigned>(Count);
}

double convertUnit(double value, std::uint8_t unitCode)
{
    // Worked numbers: code 2 turns 250000 into 2.5 and code 4 turns 300 into 26.85. Codes 0, 1 and
    // 3, and every code of 52 or more, reach default.
    switch (unitCode) {
    case 2:
        return value / 100000.0;
    case 4:
        return value - 273.15;
    case 5:
        return value * 1.8 - 459.67;
    case 6:
    case 7:
        return value / 0.3048;
    case 8:
    case 9:
        return value / 3.78541178;
    case 10:
        return value / 3600.0;
    case 11:
        return value / 9.80665;
    case 12:
        return value / 0.51444444;
    case 14:
    case 15:
        return value / 1000.0;
    case 18:
    case 19:
        return value / 100.0;
    case 20:
    case 21:
        return value / 133.322368;
    case 22:
        return value / 1852.0;
    case 24:
    case 25:
        return value * 100.0;
    case 27:
    case 32:
        return value / 6894.75729;
    case 39:
        return value / 60.0;
    case 42:
        return value / 9806.65;
    case 44:
        return value / 1000.0;
    case 45:
        return value / 0.27777778;
    case 48:
        return value / 1000.0;
    default:
        return value;
    }
}
