/*
 * Gives the numeric columns of a polar point table double spin box editors bounded by the range
 * the file allows for that column, and writes an edit back only when the shown value changed. The
 * column is found by field name through the index's QSqlTableModel record. columnRange maps that
 * name to a range, and columns it does not know get the base editor. setEditorData stores the
 * editor's starting value in a dynamic property, which setModelData compares against.
 */
#include "polartabledelegate.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSqlRecord>
#include <QSqlTableModel>

#include <algorithm>
#include <cmath>

namespace {

// Editors remember what they were given, to write only a change.
const char originalProperty[] = "polarOriginal";

// Empty when the index's model is not a QSqlTableModel, and columnRange answers an empty name with
// false.
QString fieldName(const QModelIndex &index)
{
    const auto *model = qobject_cast<const QSqlTableModel *>(index.model());
    return model ? model->record().fieldName(index.column()) : QString();
}

} // namespace

PolarTableDelegate::PolarTableDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

PolarTableDelegate::~PolarTableDelegate() = default;

bool PolarTableDelegate::columnRange(const QString &field, Range *range)
{
    // What the polar file accepts; wind and boat speeds as far as an export goes.
    if (field == QLatin1String("tws") || field == QLatin1String("boatspeed"))
        *range = {0.0, 1000.0, 1.0};
    else if (field == QLatin1String("twa"))
        *range = {0.0, 180.0, 1.0};
    else if (field == QLatin1String("heeling"))
        *range = {-90.0, 90.0, 1.0};
    else if (field == QLatin1String("reef") || field == QLatin1String("flat"))
        *range = {0.0, 1.0, 0.1};
    else
        return false;
    return true;
}

int PolarTableDelegate::decimalsFor(double value)
{
    if (!std::isfinite(value))
        return 1;
    // Tries 1 to 5 decimals and returns the first at which rounding stays within a relative 1e-9
    // of the value. For 7.25, 1 decimal gives 7.3 and fails, and 2 gives 7.25 and passes. A value
    // needing more than 5 gets 6, and a non-finite one gets 1.
    for (int decimals = 1; decimals < 6; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        if (std::abs(std::round(value * scale) / scale - value) <= 1e-9 * std::max(1.0, std::abs(value)))
            return decimals;
    }
    return 6;
}

QWidget *PolarTableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    Range range;
    if (!columnRange(fieldName(index), &range))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *editor = new QDoubleSpinBox(parent);
    editor->setFrame(false);
    editor->setRange(range.minimum, range.maximum);
    editor->setSingleStep(range.step);
    return editor;
}

void PolarTableDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    editor->setProperty(originalProperty, value);
    if (auto *spinBox = qobject_cast<QDoubleSpinBox *>(editor)) {
        const double number = value.toDouble();
        // Never fewer than 2 decimals: 6.0 shows as 6.00, while 7.125 keeps 3.
        spinBox->setDecimals(std::max(decimalsFor(number), 2));
        spinBox->setValue(number);
        // What the box shows now, to compare with what it shows when left.
        editor->setProperty(originalProperty, spinBox->value());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void PolarTableDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *spinBox = qobject_cast<QDoubleSpinBox *>(editor)) {
        // Compared with what the box showed on opening, so a value the box clamped or rounded is
        // not written over the stored one unless the user changed it.
        if (spinBox->value() == editor->property(originalProperty).toDouble())
            return;
        model->setData(index, spinBox->value(), Qt::EditRole);
        return;
    }
    if (auto *lineEdit = qobject_cast<QLineEdit *>(editor)) {
        // Unchanged text writes nothing; changed text and every other editor go through the base
        // class.
        if (lineEdit->text() == editor->property(originalProperty).toString())
            return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}
