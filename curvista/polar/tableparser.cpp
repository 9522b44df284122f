#include "tableparser.h"

#include "polartext.h"

#include <QSet>

#include <vector>

namespace {

enum class HeaderWord { Label, Speed, Other };

// What a word of a grid's header is: a wind speed (a number above 0, with or
// without a unit glued to it: "6", "6kn", "6.5kts"), a label or unit that
// holds no number at its start ("TWA\TWS", "kn", "(kn)"), or something else
// ("6-8", "6,5").
HeaderWord headerWord(const QByteArray &token, double &speed)
{
    int end = 0;
    bool digits = false;
    for (; end < token.size() && ((token.at(end) >= '0' && token.at(end) <= '9') || token.at(end) == '.'); ++end)
        digits = digits || token.at(end) != '.';
    if (!digits)
        return HeaderWord::Label;
    for (int i = end; i < token.size(); ++i) {
        const char c = token.at(i);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return HeaderWord::Other;
    }
    return PolarText::toNumber(token.left(end), speed) && speed > 0.0 ? HeaderWord::Speed : HeaderWord::Other;
}

// The number of wind speeds of a grid's header: a line that does not start
// with a number and names at least two speeds, each above the one before,
// among labels and units; 0 when the line is no such header.
int gridHeaderSpeeds(const QVector<QByteArray> &tokens)
{
    double number = 0.0;
    if (tokens.isEmpty() || PolarText::toNumber(tokens.first(), number))
        return 0;
    int speeds = 0;
    double previous = 0.0;
    for (const QByteArray &token : tokens) {
        const HeaderWord word = headerWord(token, number);
        if (word == HeaderWord::Label)
            continue;
        if (word == HeaderWord::Other)
            return 0;
        if (speeds > 0 && !(number > previous))
            return 0;
        previous = number;
        ++speeds;
    }
    return speeds >= 2 ? speeds : 0;
}

// The numbers of a line when all its words are numbers; empty otherwise.
QVector<double> lineNumbers(const QVector<QByteArray> &tokens)
{
    QVector<double> numbers;
    numbers.reserve(tokens.size());
    for (const QByteArray &token : tokens) {
        double number = 0.0;
        if (!PolarText::toNumber(token, number))
            return {};
        numbers << number;
    }
    return numbers;
}

// Whether the lines below a grid header (up to the next line that does not
// start with a number) are the grid's rows: at least two, each an angle
// followed by one boat speed per wind speed of the header (the last ones may
// be missing, but one row at least is full), no angle twice.
bool gridRows(const std::vector<std::string> &lines, std::size_t header, int speeds)
{
    QSet<double> angles;
    bool full = false;
    for (std::size_t i = header + 1; i < lines.size(); ++i) {
        const QVector<QByteArray> tokens = PolarText::tokens(lines[i]);
        if (tokens.isEmpty())
            continue;
        double angle = 0.0;
        if (!PolarText::toNumber(tokens.first(), angle))
            break;
        const QVector<double> numbers = lineNumbers(tokens);
        if (numbers.size() < 2 || numbers.size() > speeds + 1 || !(angle >= 0.0 && angle <= 180.0)
            || angles.contains(angle))
            return false;
        full = full || numbers.size() == speeds + 1;
        angles.insert(angle);
    }
    return angles.size() >= 2 && full;
}

// The line (from 1) of the header of a TWA-by-TWS grid, or 0. The header is
// found wherever it stands: titles, comments and blank lines above it, and
// units in it, do not hide a grid.
int gridLine(const std::vector<std::string> &lines)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int speeds = gridHeaderSpeeds(PolarText::tokens(lines[i]));
        if (speeds > 0 && gridRows(lines, i, speeds))
            return int(i + 1);
    }
    return 0;
}

} // namespace

void Table_Parser::parse(std::istream &text_stream, FileFormat format)
{
    const std::vector<std::string> lines = PolarText::readLines(text_stream);
    if (const int line = gridLine(lines)) {
        emit refused(line, QStringLiteral("a TWA-by-TWS grid is not one of the accepted layouts"));
        return;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int lineNumber = int(i + 1);
        const QVector<QByteArray> tokens = PolarText::tokens(lines[i]);
        PolarPoint point;
        point.line = lineNumber;
        if (tokens.isEmpty() || !PolarText::toAnyNumber(tokens.first(), point.tws))
            continue;
        QVector<double> numbers;
        numbers.reserve(tokens.size() - 1);
        for (int t = 1; t < tokens.size(); ++t) {
            double number = 0.0;
            if (!PolarText::toNumber(tokens.at(t), number)) {
                // A long token is cut: the reason is shown in a message box.
                const QByteArray &token = tokens.at(t);
                const QString shown = QString::fromUtf8(token.left(40)) + (token.size() > 40 ? "..." : "");
                emit refused(lineNumber, QStringLiteral("\"%1\" is not a number").arg(shown));
                return;
            }
            numbers << number;
        }
        if (numbers.size() % 2 != 0) {
            emit refused(lineNumber, QStringLiteral("a number without its pair"));
            return;
        }
        for (int p = 0; p < numbers.size(); p += 2) {
            point.twa = format == AngleThenSpeed ? numbers.at(p) : numbers.at(p + 1);
            point.boatspeed = format == AngleThenSpeed ? numbers.at(p + 1) : numbers.at(p);
            emit dataItem(point);
        }
    }
}
