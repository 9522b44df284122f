#include "tableparser.h"

#include "polartext.h"

#include <vector>

namespace {

// The number of wind speeds of a grid's first line: labels, then at least
// two ascending numbers; 0 when the line is no such header.
int gridHeaderSpeeds(const QVector<QByteArray> &tokens)
{
    int labels = 0;
    double number = 0.0;
    while (labels < tokens.size() && !PolarText::toNumber(tokens.at(labels), number))
        ++labels;
    const int speeds = tokens.size() - labels;
    if (labels == 0 || speeds < 2)
        return 0;
    double previous = 0.0;
    for (int i = labels; i < tokens.size(); ++i) {
        if (!PolarText::toNumber(tokens.at(i), number) || (i > labels && !(number > previous)))
            return 0;
        previous = number;
    }
    return speeds;
}

bool allNumbers(const QVector<QByteArray> &tokens)
{
    double number = 0.0;
    for (const QByteArray &token : tokens) {
        if (!PolarText::toNumber(token, number))
            return false;
    }
    return true;
}

// The line (from 1) of a TWA-by-TWS grid's header, or 0.
int gridLine(const std::vector<std::string> &lines)
{
    std::size_t first = 0;
    while (first < lines.size() && PolarText::tokens(lines[first]).isEmpty())
        ++first;
    if (first == lines.size())
        return 0;
    const int speeds = gridHeaderSpeeds(PolarText::tokens(lines[first]));
    if (speeds == 0)
        return 0;
    for (std::size_t i = first + 1; i < lines.size(); ++i) {
        const QVector<QByteArray> tokens = PolarText::tokens(lines[i]);
        double number = 0.0;
        if (tokens.isEmpty() || !PolarText::toNumber(tokens.first(), number))
            continue;
        return tokens.size() == speeds + 1 && allNumbers(tokens) ? int(first + 1) : 0;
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
        if (tokens.isEmpty() || !PolarText::toNumber(tokens.first(), point.tws))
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
