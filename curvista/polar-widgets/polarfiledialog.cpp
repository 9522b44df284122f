/*
 * Wraps a QFileDialog whose state is kept in QSettings under Dialogs/key, so each key reopens
 * where it was last accepted.
 */
#include "polarfiledialog.h"

#include <QSettings>

QString runPolarFileDialog(QWidget *parent, const QString &key, const QString &nameFilter,
                           QFileDialog::AcceptMode acceptMode, QFileDialog::FileMode fileMode)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Dialogs"));
    QFileDialog dialog(parent);
    dialog.restoreState(settings.value(key).toByteArray());
    dialog.setNameFilter(nameFilter);
    dialog.setAcceptMode(acceptMode);
    dialog.setFileMode(fileMode);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Saved only on acceptance, so a cancelled dialog leaves the last accepted state in place.
    settings.setValue(key, dialog.saveState());
    settings.endGroup();
    return dialog.selectedFiles().first();
}
