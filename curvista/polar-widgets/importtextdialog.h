#pragma once

#include <QString>

class QComboBox;
class QSqlTableModel;
class QWidget;

// Imports a text polar (Seatrack, or a table of pairs) into one set of the
// model's polar file, replacing that set's points: asks for the file
// (settings key Dialogs/import) and the set (the items of sailCombo, whose
// user data are the set ids), warns before points are replaced, then
// reports the result (with each layout's refusal when none took the file)
// and makes the set current in sailCombo. The main window passes the title
// "Polar Text File" and the pattern "*.Pol *.d *.txt".
void importTextDialog(QSqlTableModel *model, QComboBox *sailCombo, const QString &title, const QString &pattern,
                      QWidget *parent);
