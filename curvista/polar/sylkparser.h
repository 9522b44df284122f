#pragma once

#include <QObject>
#include <QVariant>

#include <istream>
#include <memory>

struct SYLK_ParserImpl;

// Reads a spreadsheet saved as SYLK text line by line and reports each cell
// record (C record with a K value) as one dataItem(row, col, value), value
// always a string. Other records and lines that do not fit are skipped. Row
// and column carry over from line to line and from one parse to the next.
class SYLK_Parser : public QObject
{
    Q_OBJECT
public:
    SYLK_Parser();
    ~SYLK_Parser() override;

    // The number (from 1) of the line being read by parse: during dataItem,
    // the line of that cell.
    int lineNumber() const { return m_lineNumber; }

signals:
    void dataItem(unsigned row, unsigned col, const QVariant &data);

public slots:
    // Reads the stream to its end; a line end may be LF or CR LF.
    void parse(std::istream &text_stream);

private:
    std::unique_ptr<SYLK_ParserImpl> m_impl;
    int m_lineNumber = 0;
};
