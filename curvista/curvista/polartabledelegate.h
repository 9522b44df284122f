#pragma once

#include <QStyledItemDelegate>

// Editors for the point table of the polar file: the numbers with the range
// the file allows for their column and as many decimals as the stored value
// has, so that opening and leaving an editor changes nothing; an editor left
// unchanged writes nothing.
class PolarTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit PolarTableDelegate(QObject *parent = nullptr);
    ~PolarTableDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    struct Range
    {
        double minimum = 0.0;
        double maximum = 0.0;
        double step = 1.0;
    };
    // The range of a numeric column of the point table by its field name;
    // false for other columns.
    static bool columnRange(const QString &field, Range *range);
    // The decimals (1 to 6) that show the value as stored.
    static int decimalsFor(double value);
};
