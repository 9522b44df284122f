/*
 * The states of the SYLK line machine. START looks for a C record, POS reads its X (column) and Y
 * (row) fields one at a time, and DATA takes the K value. Each handle either moves pos to the line
 * end, which ends the line, or moves past a field and transits. pending stays true from START's
 * entry until DATA stores a value, and parse emits only when it is false.
 */
#include "sylkparserimpl.h"

#include <QString>

#include <limits>

namespace {

// The unsigned decimal number at the start of text[first, last): leading
// blanks skipped, an optional '+', then digits up to the first other
// character. False when there is no digit or the number does not fit.
bool readUnsigned(const std::string &text, std::string::size_type first, std::string::size_type last,
                  unsigned &number)
{
    std::string::size_type i = first;
    while (i < last && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'
                        || text[i] == '\v' || text[i] == '\f'))
        ++i;
    if (i < last && text[i] == '+')
        ++i;
    const std::string::size_type digits = i;
    unsigned result = 0;
    // Stops at the first character that is not a digit, so "12abc" gives 12.
    for (; i < last && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = unsigned(text[i] - '0');
        // Overflow test before multiplying: at result 429496729, digit 5 gives exactly 4294967295,
        // while digit 6 is refused because (4294967295 - 6) / 10 is 429496728.
        if (result > (std::numeric_limits<unsigned>::max() - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    // No digit after the blanks and the sign, as in "X;", gives false.
    if (i == digits)
        return false;
    number = result;
    return true;
}

} // namespace

SYLK_ParserImpl::SYLK_ParserImpl()
    : current(&START::instance())
{
}

void START::onEntry(SYLK_ParserImpl &context)
{
    context.pos = 0;
    context.pending = true;
}

void START::handle(SYLK_ParserImpl &context)
{
    // Both are searched from the line start, so a C anywhere before the first ';' marks a cell
    // record, as in "C;Y1;X2;K5".
    const auto c = context.line.find('C');
    const auto semicolon = context.line.find(';');
    if (c != std::string::npos && semicolon != std::string::npos && c < semicolon) {
        context.pos = semicolon + 1;
        transit<POS>(context);
    } else {
        // Not a cell record: pos at the end finishes the line with pending still true, so nothing
        // is emitted.
        context.pos = context.line.size();
    }
}

void START::onExit(SYLK_ParserImpl &context)
{
    // Drops the previous line's value.
    context.value = QVariant();
}

void POS::handle(SYLK_ParserImpl &context)
{
    const std::string &line = context.line;
    // The earlier of the first X and the first Y.
    auto letter = context.pos;
    // The scan runs to the line end rather than to the next ';'; in "C;K5;X2" it finds the X after
    // the K field, and the semicolon test below hands that field to DATA.
    while (letter < line.size() && line[letter] != 'X' && line[letter] != 'Y')
        ++letter;
    if (letter == line.size())
        letter = std::string::npos;
    const auto semicolon = line.find(';', context.pos);
    if (letter == std::string::npos || semicolon == std::string::npos || semicolon < letter) {
        transit<DATA>(context);
        return;
    }
    unsigned number = 0;
    // A zero or unreadable coordinate ends the line without a value, so the cell is dropped.
    if (!readUnsigned(line, letter + 1, semicolon, number) || number == 0) {
        context.pos = line.size();
        return;
    }
    // The row or column stays set for the lines that follow.
    if (line[letter] == 'Y')
        context.row = number;
    else
        context.col = number;
    context.pos = semicolon + 1;
    transit<POS>(context);
}

void DATA::handle(SYLK_ParserImpl &context)
{
    const std::string &line = context.line;
    const auto k = line.find('K', context.pos);
    context.pos = line.size();
    if (k == std::string::npos)
        return;
    const auto first = k + 1;
    const auto open = line.find('"', first);
    // rfind takes the last quote of the line, so in K"a;b" the inner ';' is kept and anything
    // after the closing quote is left out.
    const auto close = line.rfind('"');
    std::string::size_type start = first;
    std::string::size_type end = line.size();
    if (open != std::string::npos && close != std::string::npos) {
        // A single quote gives no value, and pending stays true.
        if (open == close)
            return; // opened, never closed
        start = open + 1;
        end = close;
    }
    // Without quotes the value runs to the line end, so "K5;E1" gives "5;E1".
    context.value = QString::fromUtf8(line.data() + start, int(end - start));
    context.pending = false;
}
