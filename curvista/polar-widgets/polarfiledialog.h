#pragma once

#include <QFileDialog>
#include <QString>

class QWidget;

// Runs a file dialog on parent whose state (folder, view) is kept in the
// settings group "Dialogs" under key: restored before it runs, stored when
// it is accepted. Returns the first selected file, "" when cancelled.
QString runPolarFileDialog(QWidget *parent, const QString &key, const QString &nameFilter,
                           QFileDialog::AcceptMode acceptMode, QFileDialog::FileMode fileMode);
