/*
 * Builds OrcRecord values from the cells a SYLK_Parser emits. Row 1 maps column numbers to
 * OrcRecord members through member pointers, and cells of later rows are stored through those
 * pointers into the record of their row.
 */
#include "orcinterpreter.h"

#include "sylkparser.h"

namespace {

// The field a heading names, or none.
QString OrcRecord::*fieldOf(const QString &heading)
{
    // The keys are lower case to match the lowered heading from addData; value returns nullptr for
    // any unlisted heading.
    static const QMap<QString, QString OrcRecord::*> fields {
        {QStringLiteral("sail"), &OrcRecord::sail},
        {QStringLiteral("id"), &OrcRecord::id},
        {QStringLiteral("tws"), &OrcRecord::tws},
        {QStringLiteral("condition"), &OrcRecord::condition},
        {QStringLiteral("twa"), &OrcRecord::twa},
        {QStringLiteral("btv"), &OrcRecord::btv},
        {QStringLiteral("vmg"), &OrcRecord::vmg},
        {QStringLiteral("aws"), &OrcRecord::aws},
        {QStringLiteral("awa"), &OrcRecord::awa},
        {QStringLiteral("heel"), &OrcRecord::heel},
        {QStringLiteral("reef"), &OrcRecord::reef},
        {QStringLiteral("flat"), &OrcRecord::flat},
    };
    return fields.value(heading, nullptr);
}

} // namespace

QVector<OrcRecord> ORC_Interpreter::records() const
{
    QVector<OrcRecord> result;
    result.reserve(m_records.size());
    for (const OrcRecord &record : m_records)
        result.append(record);
    return result;
}

void ORC_Interpreter::addData(unsigned row, unsigned col, const QVariant &data)
{
    QString text = data.toString().trimmed();
    if (row == 1) {
        const QString name = text.toLower();
        m_columnNames.insert(col, name);
        // An unknown heading drops any earlier mapping of the column, so a later heading cell in
        // the same column replaces the first.
        if (QString OrcRecord::*field = fieldOf(name))
            m_columnFields.insert(col, field);
        else
            m_columnFields.remove(col);
        return;
    }
    // A cell in a column not named in row 1 is dropped before any record is made, so a row with
    // only such cells gets no record and headings must arrive before data.
    QString OrcRecord::*field = m_columnFields.value(col, nullptr);
    if (!field)
        return;
    // The cached record is reused while cells stay in one row. The line is taken from the parser
    // only when the record is first made, which is at its first cell in a named column.
    if (!m_current || m_currentRow != row) {
        auto record = m_records.find(row);
        if (record == m_records.end()) {
            record = m_records.insert(row, OrcRecord());
            const auto *parser = qobject_cast<const SYLK_Parser *>(sender());
            m_lines.insert(row, parser ? parser->lineNumber() : 0);
        }
        m_currentRow = row;
        m_current = &record.value();
    }
    // A second cell for the same row and column overwrites the field.
    m_current->*field = std::move(text);
}
