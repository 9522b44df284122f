#pragma once

#include <QSqlTableModel>

// The points of the current sail as the main window's table shows them.
// Every select fetches all rows, so that the row count is the set's. An edit
// the file refuses (a wind angle beyond 180, a second point at the same wind
// speed and angle) is taken back at once and reported by editRefused; an
// edit is announced by one dataChanged, after it was written.
class PolarTableModel : public QSqlTableModel
{
    Q_OBJECT
public:
    explicit PolarTableModel(QObject *parent = nullptr, const QSqlDatabase &db = QSqlDatabase());
    ~PolarTableModel() override;

    bool select() override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void editRefused(const QString &reason);
};
