/*
 * Splits text polars into lines and white-space tokens, and turns each whole token into a number
 * with QByteArray's C-notation conversion.
 */
#include "polartext.h"

#include <cmath>

namespace PolarText {

std::vector<std::string> readLines(std::istream &stream)
{
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(stream, line)) {
        // getline has already removed the LF; this drops the CR of a CR LF line end.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

QVector<QByteArray> tokens(const std::string &line)
{
    QVector<QByteArray> result;
    std::string::size_type i = 0;
    // Newline is not listed because readLines hands over lines that hold none.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const auto start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start)
            result.append(QByteArray(line.data() + start, int(i - start)));
    }
    return result;
}

bool toNumber(const QByteArray &token, double &value)
{
    bool ok = false;
    value = token.toDouble(&ok);
    return ok && std::isfinite(value);
}

bool toAnyNumber(const QByteArray &token, double &value)
{
    bool ok = false;
    value = token.toDouble(&ok);
    // A value beyond a double's range comes back as +-inf with ok false; isinf lets it pass as
    // well.
    return ok || std::isinf(value);
}

bool toCount(const QByteArray &token, unsigned &value)
{
    // Only digits pass, so a sign, blank or decimal point refuses the token even where toUInt
    // would take it; an empty token passes this loop and then fails toUInt.
    for (char c : token) {
        if (c < '0' || c > '9')
            return false;
    }
    bool ok = false;
    value = token.toUInt(&ok, 10);
    // Zero is refused as a count.
    return ok && value >= 1;
}

} // namespace PolarText
