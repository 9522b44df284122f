#pragma once

#include <cstdint>

// Display unit of a value, named by a one-byte code (0 to 51). Code 0 is the
// empty unit; any code outside the table counts as 0.
class Unit
{
public:
    static constexpr int Count = 52;

    Unit(int code = 0);

    int code() const { return m_code; }
    // Latin-1 text of the unit; never null, empty for code 0.
    const char *name() const;

    static bool isValid(int code);

private:
    std::uint8_t m_code = 0;
};

// Turns a value in base (SI) units into the display value of a unit code.
// Codes without a conversion pass the value through unchanged.
double convertUnit(double value, std::uint8_t unitCode);
