#pragma once

#include "ui_polaredit.h"

#include <QWidget>

class QAbstractButton;
class QSqlTableModel;

// The form that adds one polar point to the set shown in the main window:
// wind speed, wind angle and boat speed (required, red while 0), heel, reef
// and flat in percent and a comment (optional). Save inserts the point into
// the model's table and empties the form; a point the file refuses (the set
// has one at that wind speed and angle already) is reported and the form
// keeps it. Without a set (id 0) Save is disabled.
class PolarEditView : public QWidget, public Ui::PolarEdit
{
    Q_OBJECT
public:
    // The model is the main window's, not owned: its database and table are
    // where points are inserted.
    explicit PolarEditView(QSqlTableModel *model, QWidget *parent = nullptr);
    ~PolarEditView() override;

    int sailId() const { return m_sailId; }

public slots:
    void setSailId(int sailId);
    void replot();
    void checkValues();
    void clicked(QAbstractButton *button);

private:
    void resetForm();
    // Inserts the form's point; false with the reason when the file refuses it.
    bool insertPoint(QString *reason);

    int m_sailId = 1;
    QSqlTableModel *m_model;
};
