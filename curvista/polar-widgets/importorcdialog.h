#pragma once

#include <QString>

class QSqlTableModel;
class QWidget;

// Imports an ORC speed guide (SYLK) into the model's polar file, replacing
// all its sets and points: asks for the file (settings key Dialogs/import),
// lists the rows that cannot be imported and asks whether to import the
// others, warns before points are replaced, then reports the result. The
// main window passes the title "ORC Speed Guide" and the pattern "*.slk".
void importOrcDialog(QSqlTableModel *model, const QString &title, const QString &pattern, QWidget *parent);
