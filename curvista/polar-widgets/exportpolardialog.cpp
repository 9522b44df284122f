/*
 * Runs the export of an interpolated polar from the first checks to the result box.
 * polarExportProblem and the format check come first, so nothing is asked when nothing can be
 * written. runPolarFileDialog then picks the target, and the pattern's extension is appended when
 * missing. writeSeatrackPolar or writeExpeditionPolar writes the file, and its count of points
 * decides between the success box and the failure box.
 */
#include "exportpolardialog.h"

#include "polarexport.h"
#include "polarfiledialog.h"

#include <QFileInfo>
#include <QMessageBox>

namespace {

void showFailure(QWidget *parent, const QString &title, const QString &reason)
{
    QMessageBox::warning(parent, title,
                         QStringLiteral("Export failed.\nNo polar points have been written.\n%1").arg(reason),
                         QMessageBox::Ok);
}

} // namespace

void exportPolarFile(const PolarInterpolator *interpolator, int format, const QString &title, const QString &pattern,
                     QWidget *parent)
{
    const QString boxTitle = title + QStringLiteral(" Export");
    QString problem = polarExportProblem(interpolator);
    // The format is checked only when the interpolator passed, so the box shows the first problem
    // found.
    if (problem.isEmpty() && format != 0 && format != 1)
        problem = QStringLiteral("Unknown polar format %1.").arg(format);
    if (!problem.isEmpty()) {
        showFailure(parent, boxTitle, problem);
        return;
    }

    QString target = runPolarFileDialog(parent, QStringLiteral("export"),
                                        title + QStringLiteral(" File (") + pattern + QLatin1Char(')'),
                                        QFileDialog::AcceptSave, QFileDialog::AnyFile);
    if (target.isEmpty())
        return;
    // The pattern without its first character: "*.Pol" gives ".Pol". A name containing it
    // anywhere, not only at the end, counts as having it.
    const QString extension = pattern.mid(1);
    if (!target.contains(extension)) {
        target += extension;
        // The dialog asked only about the name as chosen.
        if (QFileInfo::exists(target)
            && QMessageBox::question(parent, boxTitle,
                                     QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                         .arg(QFileInfo(target).fileName()),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes)
            return;
    }

    QString error;
    // A count of 0 or less is a failure, shown with the error text the writer filled in.
    const int points = format == 0 ? writeSeatrackPolar(interpolator, target, &error)
                                   : writeExpeditionPolar(interpolator, target, &error);
    if (points > 0) {
        QMessageBox::information(parent, boxTitle,
                                 QStringLiteral("Export completed.\n%1 polar points have been written.").arg(points),
                                 QMessageBox::Ok);
    } else {
        showFailure(parent, boxTitle, error);
    }
}
