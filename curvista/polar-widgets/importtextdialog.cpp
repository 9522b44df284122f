/*
 * Imports a text polar into one set chosen from the items of a combo box. The item texts are
 * copied so that the chosen name maps back to its index, and through that item's user data to the
 * set id. The file is read before anything is asked about replacing, so a file no layout accepts
 * ends with the joined refusals. writeTextPolar then writes the points to the set, the model is
 * reselected and the combo is moved to that set.
 */
#include "importtextdialog.h"

#include "polarfiledialog.h"
#include "textpolarimport.h"

#include <QComboBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlTableModel>

namespace {

void showFailure(QWidget *parent, const QString &title, const QString &reason)
{
    QMessageBox::warning(parent, title, QStringLiteral("Import failed.\nNo new polar points available.\n%1").arg(reason),
                         QMessageBox::Ok);
}

// Points of one set; -1 when they cannot be counted.
int pointCount(const QSqlDatabase &db, const QVariant &sailId)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM PolarData WHERE sailId = :sailId;"));
    query.bindValue(QStringLiteral(":sailId"), sailId);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

} // namespace

void importTextDialog(QSqlTableModel *model, QComboBox *sailCombo, const QString &title, const QString &pattern,
                      QWidget *parent)
{
    if (!model || !sailCombo)
        return;
    const QString boxTitle = title + QStringLiteral(" Import");
    QStringList items;
    for (int i = 0; i < sailCombo->count(); ++i)
        items << sailCombo->itemText(i);
    // An empty combo ends here, before the file dialog opens.
    if (items.isEmpty()) {
        showFailure(parent, boxTitle, QStringLiteral("There is no polar set to import to."));
        return;
    }

    const QString path = runPolarFileDialog(parent, QStringLiteral("import"),
                                            title + QLatin1Char('(') + pattern + QLatin1Char(')'),
                                            QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    if (path.isEmpty())
        return;
    bool chosen = false;
    const QString name = QInputDialog::getItem(parent, title + QStringLiteral("Import"),
                                               QStringLiteral("Select a sail to import to:"), items,
                                               sailCombo->currentIndex(), false, &chosen);
    if (!chosen)
        return;
    const int index = items.indexOf(name);
    // A name not found, or an item without user data, gives an invalid id, which ends with a
    // failure box.
    const QVariant sailId = index >= 0 ? sailCombo->itemData(index, Qt::UserRole) : QVariant();
    if (!sailId.isValid()) {
        showFailure(parent, boxTitle, QStringLiteral("No polar set was chosen."));
        return;
    }

    const TextPolarReading reading = readTextPolarFile(path);
    if (!reading.accepted()) {
        showFailure(parent, boxTitle, reading.refusals.join(QLatin1Char('\n')));
        return;
    }
    QSqlDatabase db = model->database();
    // Any point of the set is replaced: one alone is the user's work too.
    const int existing = pointCount(db, sailId);
    // Only a set counted as empty skips the warning; a failed count (-1) warns as well.
    if (existing != 0
        && QMessageBox::warning(parent, title + QStringLiteral("Import"),
                                QStringLiteral("Importing data will remove all polar points for the selected sail.\n"
                                               "Do you really want to continue?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            != QMessageBox::Yes)
        return;

    QString failure;
    const int written = writeTextPolar(&db, sailId.toInt(), reading.points, &failure);
    model->select();
    // Set after select, so the combo ends on the set the points went to.
    sailCombo->setCurrentIndex(index);
    if (written > 0) {
        QMessageBox::information(parent, boxTitle,
                                 QStringLiteral("Import completed.\n%1 new polar points are available.").arg(written),
                                 QMessageBox::Ok);
    } else {
        showFailure(parent, boxTitle, failure);
    }
}
