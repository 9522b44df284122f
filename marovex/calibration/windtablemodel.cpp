/*
 * Holds a wind correction grid as a flat vector of (angle, correction) pairs, six per wind speed
 * row, with ascending row headers and a header row and column in front of the data. data and
 * setData map a model index to a pair through pairAt: odd columns are angles and even columns are
 * corrections. setData turns cell edits into pointChanged signals for the caller to send on.
 * setPointList rebuilds the grid from server points inside a model reset. createRow and rowFor
 * insert a missing wind speed row at its sorted place.
 */
#include "windtablemodel.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QtQml>

#include <cmath>

namespace {

// A number typed or stored: a comma counts as the decimal point; empty or
// other text gives no number.
bool toNumber(const QVariant &value, double *number)
{
    // The finiteness check keeps infinities and NaN out of the table even when the conversion
    // itself succeeds.
    bool ok = false;
    if (value.userType() == QMetaType::QString)
        *number = value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    else
        *number = value.toDouble(&ok);
    return ok && std::isfinite(*number);
}

// Null variants and blank text both mean "clear the cell" to setData.
bool isEmptyText(const QVariant &value)
{
    return value.isNull() || value.toString().trimmed().isEmpty();
}

} // namespace

WindTableModel::WindTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_rowHeaders {5.0, 10.0, 15.0}
{
    // Column names run a1, c1, a2, c2 … a6, c6, matching the angle/correction layout. m_pairs
    // starts with one empty pair per data cell of the three initial rows.
    for (int i = 1; i <= PairsPerRow; ++i)
        m_columnNames << QStringLiteral("a%1").arg(i) << QStringLiteral("c%1").arg(i);
    m_pairs.resize(m_rowHeaders.size() * PairsPerRow);
}

void WindTableModel::registerQmlType()
{
    qmlRegisterType<WindTableModel>("WindTableModel", 1, 0, "WindTableModel");
}

int WindTableModel::rowCount(const QModelIndex &) const
{
    // One more than the data rows, for the header row; columnCount likewise adds the header
    // column.
    return m_rowHeaders.size() + 1;
}

int WindTableModel::columnCount(const QModelIndex &) const
{
    return m_columnNames.size() + 1;
}

bool WindTableModel::isDataCell(const QModelIndex &index) const
{
    return index.isValid() && index.row() >= 1 && index.column() >= 1 && index.row() < rowCount()
        && index.column() < columnCount();
}

WindTableModel::Pair &WindTableModel::pairAt(const QModelIndex &index)
{
    // Example: model row 2, column 4 is data row 1 and pair (4-1)/2 = 1, giving index 1*6+1 = 7.
    // Columns 3 and 4 share that pair. The index must be a data cell.
    return m_pairs[(index.row() - 1) * PairsPerRow + (index.column() - 1) / 2];
}

const WindTableModel::Pair &WindTableModel::pairAt(const QModelIndex &index) const
{
    return m_pairs[(index.row() - 1) * PairsPerRow + (index.column() - 1) / 2];
}

QVariant WindTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case HeadingRole:
        // True for the whole first row and first column, including the corner.
        return row == 0 || column == 0;
    case ValueRole:
        if (!isDataCell(index))
            return QVariant();
        return column % 2 == 1 ? pairAt(index).angle : pairAt(index).correction;
    case DisplayRole: {
        if (row == 0)
            return column == 0 ? QVariant(QString()) : QVariant(m_columnNames.at(column - 1));
        if (column == 0)
            return m_rowHeaders.at(row - 1);
        const Pair &pair = pairAt(index);
        if (column % 2 == 1)
            return pair.angle.isNull() ? QVariant(QString()) : pair.angle;
        if (pair.correction.isNull())
            return QString();
        // Corrections are shown rounded to two decimals (1.236 shows as 1.24), while ValueRole
        // keeps the stored number.
        return std::round(pair.correction.toDouble() * 100.0) / 100.0;
    }
    default:
        return QVariant();
    }
}

bool WindTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != ValueRole || !isDataCell(index))
        return false;
    const bool clear = isEmptyText(value);
    double number = 0.0;
    if (!clear && !toNumber(value, &number)) {
        qInfo().noquote() << "WindTableModel: not a number, nothing written:" << value.toString();
        refreshRow(index.row()); // the cell shows its stored value again
        return false;
    }
    const QVariant newValue = clear ? QVariant() : QVariant(number);
    const QVariant old = data(index, ValueRole);
    // Unchanged input returns false and emits nothing: either both values are empty or both are
    // equal numbers. Since the comparison uses the stored double, typing "2,0" over a stored 2
    // counts as unchanged.
    if (old.isNull() ? newValue.isNull() : (!newValue.isNull() && old.toDouble() == number))
        return false;

    const QVariant x = m_rowHeaders.at(index.row() - 1);
    Pair &pair = pairAt(index);
    // Even columns hold corrections, so a change here is a new z for the point at the existing
    // angle.
    if (index.column() % 2 == 0) {
        pair.correction = newValue;
        // Only a pair with an angle is a point of the server.
        if (!pair.angle.isNull())
            emit pointChanged(x, pair.angle, newValue);
    } else {
        // Changing an angle moves the point. The old (x, angle) is first deleted by a signal with
        // an invalid z, then the new point is sent if a correction exists. Example: angle 30
        // changed to 40 with correction 1.5 sends (x, 30, invalid), then (x, 40, 1.5).
        pair.angle = newValue;
        if (!old.isNull())
            emit pointChanged(x, old, QVariant());
        if (!newValue.isNull() && !pair.correction.isNull())
            emit pointChanged(x, newValue, pair.correction);
    }
    refreshRow(index.row());
    return true;
}

void WindTableModel::refreshRow(int modelRow)
{
    // Covers the whole row, including the header column, for both roles the views read.
    emit dataChanged(index(modelRow, 0), index(modelRow, columnCount() - 1), {DisplayRole, ValueRole});
}

bool WindTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // row counts data rows without the header row, so the model rows announced are shifted by one.
    // row may equal the row count, which appends.
    if (row < 0 || row > m_rowHeaders.size() || count < 1)
        return false;
    beginInsertRows(parent, row + 1, row + count);
    // New rows get a null header and six empty pairs each; rowFor fills the header afterwards.
    m_rowHeaders.insert(row, count, QVariant());
    m_pairs.insert(row * PairsPerRow, count * PairsPerRow, Pair());
    endInsertRows();
    return true;
}

Qt::ItemFlags WindTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every cell except the corner reports editable, headers included, but setData accepts only
    // data cells.
    if (index.row() == 0 && index.column() == 0)
        return QAbstractTableModel::flags(index);
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QHash<int, QByteArray> WindTableModel::roleNames() const
{
    return {{DisplayRole, "display"}, {ValueRole, "value"}, {HeadingRole, "heading"}};
}

int WindTableModel::createRow(QString name)
{
    double x = 0.0;
    // Only the text before the first blank is read, so "15 kn" gives 15.
    if (!toNumber(name.trimmed().section(QLatin1Char(' '), 0, 0), &x) || x < 0.0) {
        qInfo().noquote() << "WindTableModel: not a wind speed:" << name;
        return -1;
    }
    return rowFor(x, true);
}

int WindTableModel::rowFor(double x, bool notify)
{
    int row = 0;
    // The linear search stops at the first header not below x, which keeps the headers ascending.
    // An equal header is reused, so no speed appears twice.
    while (row < m_rowHeaders.size() && m_rowHeaders.at(row).toDouble() < x)
        ++row;
    if (row < m_rowHeaders.size() && m_rowHeaders.at(row).toDouble() == x)
        return row;
    // Outside a reset the row goes through insertRows so the views are told, and the new header
    // cell is then announced. Inside setPointList's reset, the vectors are changed directly
    // instead.
    if (notify) {
        insertRows(row, 1);
        m_rowHeaders[row] = x;
        const QModelIndex header = index(row + 1, 0);
        emit dataChanged(header, header, {DisplayRole});
    } else {
        m_rowHeaders.insert(row, x);
        m_pairs.insert(row * PairsPerRow, PairsPerRow, Pair());
    }
    return row;
}

void WindTableModel::setPointList(QJsonArray points)
{
    beginResetModel();
    // Pairs are cleared but rows are kept, so existing wind speed rows stay even when no point
    // uses them.
    for (Pair &pair : m_pairs)
        pair = Pair();
    for (const QJsonValue &element : qAsConst(points)) {
        const QJsonObject point = element.toObject();
        const QJsonValue x = point.value(QLatin1String("x"));
        const QJsonValue y = point.value(QLatin1String("y"));
        const QJsonValue z = point.value(QLatin1String("z"));
        if (!x.isDouble() || !y.isDouble() || !z.isDouble()) {
            qInfo() << "WindTableModel: point skipped (x, y and z must be numbers):" << element;
            continue;
        }
        if (x.toDouble() < 0.0) {
            qInfo() << "WindTableModel: point skipped (negative wind speed):" << element;
            continue;
        }
        // Rows made here are inside the reset.
        const int row = rowFor(x.toDouble(), false);
        bool placed = false;
        // Points take the first empty pair of their row, in the order the array lists them.
        for (int i = 0; i < PairsPerRow && !placed; ++i) {
            Pair &pair = m_pairs[row * PairsPerRow + i];
            if (pair.isEmpty()) {
                pair = {y.toDouble(), z.toDouble()};
                placed = true;
            }
        }
        if (!placed)
            qInfo() << "WindTableModel: more than six points at" << x.toDouble() << "kn, dropped:" << element;
    }
    endResetModel();
}
