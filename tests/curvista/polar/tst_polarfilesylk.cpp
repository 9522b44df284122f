#include "sylkparser.h"

#include <QtTest>

#include <sstream>

class tst_PolarFileSylk : public QObject
{
    Q_OBJECT
private slots:
    void linesOnOneParser();
    void carriesOverBetweenParses();
};

namespace {

struct Cell
{
    int line;
    unsigned row;
    unsigned col;
    QString value;
    bool operator==(const Cell &other) const
    {
        return line == other.line && row == other.row && col == other.col && value == other.value;
    }
};

QList<Cell> parseAll(SYLK_Parser &parser, const std::string &text)
{
    QList<Cell> cells;
    QObject::connect(&parser, &SYLK_Parser::dataItem, &parser, [&](unsigned row, unsigned col, QVariant data) {
        QCOMPARE(data.userType(), int(QMetaType::QString));
        cells.append({parser.lineNumber(), row, col, data.toString()});
    });
    std::istringstream stream(text);
    parser.parse(stream);
    QObject::disconnect(&parser, &SYLK_Parser::dataItem, &parser, nullptr);
    return cells;
}

} // namespace

namespace QTest {
template <>
char *toString(const Cell &cell)
{
    return qstrdup(QString("line %1: (%2, %3) \"%4\"").arg(cell.line).arg(cell.row).arg(cell.col).arg(cell.value)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

// Each line with the cell it gives (row 0: none), read in this order by one
// parser: row and column carry over from line to line.
void tst_PolarFileSylk::linesOnOneParser()
{
    struct Step
    {
        const char *line;
        unsigned row;
        unsigned col;
        const char *value;
    };
    const Step steps[] = {
        {"ID;PWXL;N;E", 0, 0, nullptr},
        {"F;P0;FG0G;X3", 0, 0, nullptr},
        {"B;Y12;X5", 0, 0, nullptr},
        {"E", 0, 0, nullptr},
        {"", 0, 0, nullptr},
        {"C;Y3;X2;K7.5", 3, 2, "7.5"},
        {"C;X4;K\"Genoa\"", 3, 4, "Genoa"}, // Y from the line before
        {"C;Y1;X1", 0, 0, nullptr}, // no K: nothing, but Y1 and X1 are read
        {"C;Y2;X3;K\"a\"b\"", 2, 3, "a\"b"}, // between the first and the last quote
        {"C;Y2;X3;K\"\"", 2, 3, ""},
        {"C;Y2;X3;K\"abc", 0, 0, nullptr}, // never closed
        {"C;Y2;X3;K25;ER1C1", 2, 3, "25;ER1C1"}, // unquoted: to the end of the line
        {"C;Y5;X6;K1", 5, 6, "1"},
        {"C;N;Y7;X8;K1", 5, 6, "1"}, // a field before the coordinates ends their scan
        {"C;Y0;X1;K5", 0, 0, nullptr},
        {"C;Yab;X1;K5", 0, 0, nullptr},
        {"C;Y-1;X1;K5", 0, 0, nullptr},
        {"C;Y4294967296;X1;K5", 0, 0, nullptr}, // does not fit an unsigned: no wrap
        {"C;K9", 5, 6, "9"}, // the refused coordinates left row and column alone
        {"C;Y4294967295;X1;K5", 4294967295u, 1, "5"},
        {"C;X4;Y9;K1", 9, 4, "1"},
        {"XC;Y1;X1;K2", 1, 1, "2"},
        {"C;Y7;X1;K1", 7, 1, "1"},
        {"C;X2;K3", 7, 2, "3"},
        {"C;Y8;X2;K\"Gr\xc3\xb6\xc3\x9f" "e 2\"", 8, 2, "Gr\u00f6\u00dfe 2"},
        {"C;Y9;X2;K6.5\r", 9, 2, "6.5"}, // CR LF line end
    };
    std::string text;
    QList<Cell> expected;
    int line = 0;
    for (const Step &step : steps) {
        text += step.line;
        text += '\n';
        ++line;
        if (step.value)
            expected.append({line, step.row, step.col, QString::fromUtf8(step.value)});
    }
    SYLK_Parser parser;
    QCOMPARE(parseAll(parser, text), expected);
}

void tst_PolarFileSylk::carriesOverBetweenParses()
{
    SYLK_Parser parser;
    QCOMPARE(parseAll(parser, "C;Y4;X3;K1\r\n"), (QList<Cell> {{1, 4, 3, "1"}}));
    // A second file on the same parser starts where the first ended; its lines
    // are counted from 1 again. A last line without line end is read.
    QCOMPARE(parseAll(parser, "ID;P\r\nC;K\"x\""), (QList<Cell> {{2, 4, 3, "x"}}));
}

QTEST_APPLESS_MAIN(tst_PolarFileSylk)
#include "tst_polarfilesylk.moc"
