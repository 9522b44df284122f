#include "polartablemodel.h"

#include <QDebug>
#include <QSignalBlocker>
#include <QSqlError>

PolarTableModel::PolarTableModel(QObject *parent, const QSqlDatabase &db)
    : QSqlTableModel(parent, db)
{
}

PolarTableModel::~PolarTableModel() = default;

bool PolarTableModel::select()
{
    // One reset for the whole set: the base class fetches 256 rows, the rest
    // would follow later, piece by piece.
    beginResetModel();
    const bool selected = QSqlTableModel::select();
    while (canFetchMore())
        fetchMore();
    endResetModel();
    return selected;
}

bool PolarTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || editStrategy() != OnFieldChange || !index.isValid() || index.model() != this)
        return QSqlTableModel::setData(index, value, role);
    bool written;
    {
        // The base class announces the change before it writes it.
        const QSignalBlocker blocker(this);
        written = QSqlTableModel::setData(index, value, role);
    }
    if (written) {
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
        return true;
    }
    const QString reason = lastError().isValid() ? lastError().databaseText() : QStringLiteral("not editable");
    qDebug().noquote() << "PolarTableModel: edit refused:" << reason;
    revertAll();
    emit editRefused(reason);
    return false;
}
