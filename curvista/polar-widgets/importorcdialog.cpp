/*
 * Drives the import of an ORC speed guide into the polar file behind a table model. The chosen
 * file is read whole into points and refused rows. A read failure, or no points at all, ends with
 * a failure box; refused rows make the user choose whether to import the rest. holdsUserData
 * decides whether a warning comes before OrcPolarWriter replaces the data. The model is reselected
 * whether or not the write succeeded.
 */
#include "importorcdialog.h"

#include "orcimport.h"
#include "orcpolarwriter.h"
#include "polarfiledialog.h"

#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlTableModel>

namespace {

// The question box lists at most 10 refused rows; its detail text lists every one.
const int listedRefusals = 10;

QString refusalLine(const OrcRefusal &refusal)
{
    return QStringLiteral("row %1 (line %2): %3").arg(refusal.row).arg(refusal.line).arg(refusal.reason);
}

// With 13 refusals and a limit of 10, the result is the first 10 lines followed by "... and 3
// more". Passing the full size lists each row with no tail.
QString refusalList(const QVector<OrcRefusal> &refused, int limit)
{
    QStringList lines;
    for (int i = 0; i < refused.size() && i < limit; ++i)
        lines << refusalLine(refused.at(i));
    if (refused.size() > limit)
        lines << QStringLiteral("... and %1 more").arg(refused.size() - limit);
    return lines.join(QLatin1Char('\n'));
}

void showFailure(QWidget *parent, const QString &title, const QString &reason, const QVector<OrcRefusal> &refused)
{
    QMessageBox box(QMessageBox::Warning, title,
                    QStringLiteral("Import failed.\nNo new polar points available.\n%1").arg(reason),
                    QMessageBox::Ok, parent);
    // Only a read with refused rows gets detail text; a failed write passes an empty list.
    if (!refused.isEmpty())
        box.setDetailedText(refusalList(refused, refused.size()));
    box.exec();
}

// Whether the user wants the rows that can be imported when others cannot.
bool importOthers(QWidget *parent, const QString &title, const OrcSpeedGuide &guide)
{
    QMessageBox box(QMessageBox::Warning, title,
                    QStringLiteral("%1 rows of the speed guide can not be imported:\n%2\n\nImport the other %3 rows?")
                        .arg(guide.refused.size())
                        .arg(refusalList(guide.refused, listedRefusals))
                        .arg(guide.points.size()),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // No is the default, so pressing Enter alone does not import a partial guide.
    box.setDefaultButton(QMessageBox::No);
    box.setDetailedText(refusalList(guide.refused, guide.refused.size()));
    return box.exec() == QMessageBox::Yes;
}

// Whether the file holds more than what a new file holds (one set without
// points or samples): the import replaces every set, point and sample. True
// as well when that cannot be read.
bool holdsUserData(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM Sail), (SELECT COUNT(*) FROM PolarData), "
                                   "(SELECT COUNT(*) FROM SampleData);"))
        || !query.next())
        return true;
    // A new file has one set and no points or samples, so a second set or any single row in the
    // other tables counts as user data.
    return query.value(0).toInt() > 1 || query.value(1).toInt() > 0 || query.value(2).toInt() > 0;
}

} // namespace

void importOrcDialog(QSqlTableModel *model, const QString &title, const QString &pattern, QWidget *parent)
{
    if (!model)
        return;
    const QString path = runPolarFileDialog(parent, QStringLiteral("import"),
                                            title + QStringLiteral(" File (") + pattern + QLatin1Char(')'),
                                            QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    if (path.isEmpty())
        return;
    const QString boxTitle = title + QStringLiteral(" Import");

    const OrcSpeedGuide guide = readOrcSpeedGuideFile(path);
    // A guide read without a failure text but with every row refused also ends here, with the
    // generic reason.
    if (!guide.failure.isEmpty() || guide.points.isEmpty()) {
        showFailure(parent, boxTitle,
                    guide.failure.isEmpty() ? QStringLiteral("No row of the speed guide can be imported.")
                                            : guide.failure,
                    guide.refused);
        return;
    }
    if (!guide.refused.isEmpty() && !importOthers(parent, boxTitle, guide))
        return;

    QSqlDatabase db = model->database();
    // Unlike the partial-import question, Yes is the default here.
    if (holdsUserData(db)
        && QMessageBox::warning(parent, boxTitle,
                                QStringLiteral("Importing data will remove all existing polar points.\n"
                                               "Do you really want to continue?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            != QMessageBox::Yes)
        return;

    OrcPolarWriter writer(&db);
    const bool written = writer.writeDatabase(guide.points);
    // Reselected even after a failed write, so the table shows whatever the file holds now.
    model->select();
    if (written) {
        QMessageBox::information(
            parent, boxTitle,
            QStringLiteral("Import completed.\n%1 new polar points are available.").arg(writer.count()),
            QMessageBox::Ok);
    } else {
        showFailure(parent, boxTitle, writer.errorText(), {});
    }
}
