#include "overlaydialogbox.h"

#include <QDialog>
#include <QGridLayout>

OverlayDialogBox::OverlayDialogBox(QDialog *dialog, QWidget *parent)
    : QWidget(parent)
{
    dialog->setStyleSheet(
        QStringLiteral("QMessageBox { background:transparent; } QLabel { font-size:22px; }"));
    auto *layout = new QGridLayout;
    // Adding the dialog to the layout makes it a child widget of the box:
    // it is drawn inside the box, not as a window of its own.
    layout->addWidget(dialog);
    setLayout(layout);

    connect(dialog, &QDialog::accepted, this, &OverlayDialogBox::accepted);
    connect(dialog, &QDialog::rejected, this, &OverlayDialogBox::rejected);
    connect(dialog, &QDialog::finished, this, &OverlayDialogBox::finished);
    connect(dialog, &QDialog::finished, this, &QWidget::close);
}
