/*
 * Collects one polar point in a form and inserts it into the table of the model it was given. The
 * constructor empties the form and routes each change of the three required boxes to checkValues,
 * which colours a box red while it holds 0. A click in the button box goes to clicked. For Save it
 * calls insertPoint, and on success it reselects the model and empties the form; any other button
 * only empties it. m_sailId names the set a point is written to.
 */
#include "polareditview.h"

#include <QDebug>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>

namespace {

const QString refusedTitle = QStringLiteral("Insert Polar Point");

// A box left at 0 or below means no value, so the column gets a null double. Otherwise the value
// is divided by scale: a reef of 25 with scale 100 is stored as 0.25.
QVariant optional(double value, double scale)
{
    return value > 0.0 ? QVariant(value / scale) : QVariant(QVariant::Double);
}

} // namespace

PolarEditView::PolarEditView(QSqlTableModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // setupUi must run before resetForm, which reads and clears the widgets it creates.
    setupUi(this);
    resetForm();
    for (QDoubleSpinBox *box : {TWS_SpinBox, TWA_SpinBox, BS_SpinBox})
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &PolarEditView::checkValues);
    connect(buttonBox, &QDialogButtonBox::clicked, this, &PolarEditView::clicked);
}

PolarEditView::~PolarEditView() = default;

void PolarEditView::setSailId(int sailId)
{
    m_sailId = sailId;
    // A point without a set would belong to no sail.
    if (QPushButton *save = buttonBox->button(QDialogButtonBox::Save))
        save->setEnabled(sailId != 0);
}

void PolarEditView::replot()
{
    // With 12 rows in the model the title reads Entry Nr. 13, the number the next point would get;
    // without a model it is 1.
    groupBox->setTitle(QStringLiteral("Entry Nr. %1").arg(m_model ? m_model->rowCount() + 1 : 1));
}

void PolarEditView::checkValues()
{
    for (QDoubleSpinBox *box : {TWS_SpinBox, TWA_SpinBox, BS_SpinBox})
        box->setStyleSheet(box->value() > 0.0 ? QString() : QStringLiteral("QDoubleSpinBox { color: red; }"));
}

void PolarEditView::clicked(QAbstractButton *button)
{
    // Every button whose role is not accept only empties the form and writes nothing.
    if (buttonBox->buttonRole(button) != QDialogButtonBox::AcceptRole) {
        resetForm();
        return;
    }
    // A required box still at 0 leaves the form as it is; the red colour from checkValues shows
    // which one.
    if (TWS_SpinBox->value() == 0.0 || TWA_SpinBox->value() == 0.0 || BS_SpinBox->value() == 0.0)
        return;
    QString reason;
    if (!insertPoint(&reason)) {
        qDebug().noquote() << "PolarEditView: point not inserted:" << reason;
        QMessageBox::warning(this, refusedTitle,
                             QStringLiteral("The point can not be inserted.\n%1").arg(reason), QMessageBox::Ok);
        return;
    }
    // Reselect first, so that replot, called from resetForm, counts the new row.
    m_model->select();
    resetForm();
}

bool PolarEditView::insertPoint(QString *reason)
{
    if (!m_model || m_sailId == 0) {
        *reason = QStringLiteral("There is no polar set to add the point to.");
        return false;
    }
    const QString table = m_model->tableName();
    QSqlDatabase db = m_model->database();
    const double tws = TWS_SpinBox->value();
    const double twa = TWA_SpinBox->value();

    QSqlQuery query(db);
    // If the count query itself fails, the insert goes ahead and any database error is reported
    // from there.
    if (table == QLatin1String("PolarData")) {
        // The file keeps one point per set, wind speed and angle.
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM PolarData WHERE sailId = :sailId AND tws = :tws AND twa = :twa;"));
        query.bindValue(QStringLiteral(":sailId"), m_sailId);
        query.bindValue(QStringLiteral(":tws"), tws);
        query.bindValue(QStringLiteral(":twa"), twa);
        if (query.exec() && query.next() && query.value(0).toInt() > 0) {
            *reason = QStringLiteral("The set already has a point at %1 kn and %2 deg.")
                          .arg(tws, 0, 'f', TWS_SpinBox->decimals())
                          .arg(twa, 0, 'f', TWA_SpinBox->decimals());
            return false;
        }
    }

    const QString comment = commentEdit->text();
    const QVariant note = comment.isEmpty() ? QVariant(QVariant::String) : QVariant(comment);
    if (table == QLatin1String("SampleData")) {
        // SampleData rows have four more columns after the comment: the fixed 1 and three nulls.
        query.prepare(QStringLiteral("INSERT INTO SampleData VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, 1, NULL, NULL, NULL);"));
    } else if (table == QLatin1String("PolarData")) {
        query.prepare(QStringLiteral("INSERT INTO PolarData VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?);"));
    } else {
        *reason = QStringLiteral("No polar file is open.");
        return false;
    }
    // Bound in column order after the leading NULL id. Heel is stored as shown (scale 1), and reef
    // and flat are stored as fractions.
    query.addBindValue(m_sailId);
    query.addBindValue(tws);
    query.addBindValue(twa);
    query.addBindValue(BS_SpinBox->value());
    query.addBindValue(optional(Heel_SpinBox->value(), 1.0));
    query.addBindValue(optional(Reef_SpinBox->value(), 100.0));
    query.addBindValue(optional(Flat_SpinBox->value(), 100.0));
    query.addBindValue(note);
    if (!query.exec()) {
        *reason = query.lastError().text();
        return false;
    }
    return true;
}

void PolarEditView::resetForm()
{
    for (QDoubleSpinBox *box : {TWS_SpinBox, TWA_SpinBox, BS_SpinBox, Heel_SpinBox, Reef_SpinBox, Flat_SpinBox}) {
        // Value 0 for the checks, then clear empties the text so the field shows nothing instead
        // of 0.
        box->setValue(0.0);
        box->clear();
    }
    commentEdit->clear();
    // All three required boxes are 0 now, so this colours them red again.
    checkValues();
    TWS_SpinBox->setFocus();
    replot();
}
