#pragma once

#include <QAbstractTableModel>
#include <QJsonArray>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The editable grid of a true wind correction table: one row per wind speed
// x and up to six (angle y, correction z) pairs side by side. Model row 0 and
// column 0 are headers. Every edit that changes a point on the server is
// reported as pointChanged(x, y, z), z invalid for a deletion; the model
// itself never talks to the server. Cells take numbers only (a comma counts
// as a decimal point): other text is refused and the cell shows its stored
// value again; an empty text clears the cell.
class WindTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles { DisplayRole = 257, ValueRole = 258, HeadingRole = 259 };

    explicit WindTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces every pair by the given points; points whose x, y or z is no
    // number are skipped, a seventh point of one wind speed is dropped.
    Q_INVOKABLE void setPointList(QJsonArray points);
    // The row header index of the wind speed in the text (up to its first
    // blank), the row made when missing; -1 for a text that is no
    // non-negative number.
    Q_INVOKABLE int createRow(QString name);

    static void registerQmlType();

signals:
    void pointChanged(QVariant x, QVariant y, QVariant z);

private:
    struct Pair
    {
        QVariant angle;
        QVariant correction;
        bool isEmpty() const { return angle.isNull() && correction.isNull(); }
    };

    static constexpr int PairsPerRow = 6;
    bool isDataCell(const QModelIndex &index) const;
    Pair &pairAt(const QModelIndex &index);
    const Pair &pairAt(const QModelIndex &index) const;
    void refreshRow(int modelRow);
    // The row header index of x, the row made when missing (told to the
    // views unless inside a reset).
    int rowFor(double x, bool notify);

    QVector<QVariant> m_rowHeaders;
    QStringList m_columnNames;
    QVector<Pair> m_pairs;
};
