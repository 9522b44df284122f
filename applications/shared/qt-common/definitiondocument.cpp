/*
 * Shared helpers the definition loaders use to accept a parsed document, to read numeric member
 * names and values into long long without overflow, and to print rejection reports. The functions
 * keep no state and do not depend on one another's order.
 */
#include "definitiondocument.h"

#include <cctype>
#include <cmath>
#include <iostream>
#include <limits>

namespace DefinitionDocument {

namespace {

constexpr long long wideMax = std::numeric_limits<long long>::max();
constexpr long long wideMin = std::numeric_limits<long long>::min();

} // namespace

bool parse(const std::string &text, nlohmann::json &document)
{
    // With exceptions turned off, text that is not JSON yields a discarded value instead of
    // throwing, and the next line tests for it.
    document = nlohmann::json::parse(text, nullptr, false);
    return !document.is_discarded() && isDocument(document);
}

bool isDocument(const nlohmann::json &document)
{
    if (!document.is_object() && !document.is_array())
        return false;
    return !document.empty();
}

long long leadingNumber(const std::string &text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int digit = text[i] - '0';
        // This is checked before multiplying, so the value saturates instead of overflowing. For
        // example, "-99999999999999999999" gives the lowest long long.
        if (value > (wideMax - digit) / 10)
            return negative ? wideMin : wideMax;
        value = value * 10 + digit;
    }
    // Without digits the value stays 0, so "abc" and "-" both give 0.
    return negative ? -value : value;
}

bool toInteger(const nlohmann::json &value, long long &result)
{
    if (value.is_number_unsigned()) {
        const auto u = value.get<nlohmann::json::number_unsigned_t>();
        // Unsigned values above the long long maximum are clamped to it instead of wrapping to
        // negative.
        result = u > static_cast<unsigned long long>(wideMax) ? wideMax : static_cast<long long>(u);
        return true;
    }
    if (value.is_number_integer()) {
        result = value.get<nlohmann::json::number_integer_t>();
        return true;
    }
    if (value.is_number_float()) {
        // The bounds of ±9.2e18 lie just inside ±2^63, so the cast cannot overflow; -3.7 truncates
        // to -3.
        const double d = std::trunc(value.get<double>());
        if (std::isnan(d))
            result = 0;
        else if (d >= 9.2e18)
            result = wideMax;
        else if (d <= -9.2e18)
            result = wideMin;
        else
            result = static_cast<long long>(d);
        return true;
    }
    if (value.is_boolean()) {
        result = value.get<bool>() ? 1 : 0;
        return true;
    }
    return false;
}

void report(const char *message, long long number)
{
    std::cerr << message << number << std::endl;
}

} // namespace DefinitionDocument
