#include "orcinterpreter.h"

#include "sylkparser.h"

namespace {

// The field a heading names, or none.
QString OrcRecord::*fieldOf(const QString &heading)
{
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

QList<OrcRecord> ORC_Interpreter::records() const
{
    return m_records.values();
}

QVector<ORC_Interpreter::Source> ORC_Interpreter::sources() const
{
    QVector<Source> result;
    result.reserve(m_records.size());
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it)
        result.append({it.key(), m_lines.value(it.key())});
    return result;
}

void ORC_Interpreter::addData(unsigned row, unsigned col, QVariant data)
{
    const QString text = data.toString().trimmed();
    if (row == 1) {
        m_columnNames.insert(col, text.toLower());
        return;
    }
    const auto name = m_columnNames.constFind(col);
    if (name == m_columnNames.constEnd())
        return;
    QString OrcRecord::*field = fieldOf(*name);
    if (!field)
        return;
    auto record = m_records.find(row);
    if (record == m_records.end()) {
        record = m_records.insert(row, OrcRecord());
        const auto *parser = qobject_cast<const SYLK_Parser *>(sender());
        m_lines.insert(row, parser ? parser->lineNumber() : 0);
    }
    (*record).*field = text;
}
