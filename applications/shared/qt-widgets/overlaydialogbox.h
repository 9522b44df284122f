#pragma once

#include <QWidget>

class QDialog;

// Shows one dialog (a warning message box) as a page of a layout instead of a
// window of its own, and passes the dialog's result signals on. The box hides
// itself when the dialog ends.
class OverlayDialogBox : public QWidget
{
    Q_OBJECT
public:
    OverlayDialogBox(QDialog *dialog, QWidget *parent = nullptr);

signals:
    void accepted();
    void rejected();
    void finished(int result);
};
