#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;

// A decimal editor for one configuration key: a down button, a field showing
// the value with two decimals, a blank and the unit, and an up button. A step
// that would leave the range is refused (compared with a tolerance of half
// the shown precision). The field also takes typed values: a number within
// the range is reported at every keystroke; other text is marked invalid and
// never reported, and when editing ends on it (Return or focus out) the value
// from before the typing comes back, reported when it differs from the last
// report. Reports are (value with two decimals, key); the page writes the
// server. Pages that write once per entry follow valueEntered instead: a
// button step, or typing that ended on a new value.
class ConfigDoubleSpinBox2 : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigDoubleSpinBox2(const QString &key, QWidget *parent = nullptr);

    // Neither clamps nor redraws the value.
    void setRange(double minimum, double maximum);
    void setSingleStep(double step);
    // Shown without a report.
    void setValue(double value);
    double value() const { return m_value; }
    void setUnit(const QString &unit);
    // Greys both buttons to the light arrows and makes them inert.
    void setEnabled(bool enabled);

    QString key() const { return m_key; }
    // True while the field holds typed text that is not reported.
    bool hasInvalidText() const { return m_invalid; }

signals:
    void valueChangedName(QString value, QString key);
    void valueEntered(QString value, QString key);

public slots:
    void valueUp();
    void valueDown();
    void textChanged(const QString &text);
    void valueChangeName(const QString &text);
    // Reports nothing.
    void valueChangeName(double value);

private:
    void redraw();
    void editingFinished();
    // Reports the value once per entry, when it differs from the last entry.
    void enter();
    void setInvalid(bool invalid);

    QPushButton *m_up;
    QPushButton *m_down;
    QLineEdit *m_field;
    QString m_unit;
    QString m_key;
    double m_minimum = 0.0;
    double m_maximum = 10.0;
    double m_value = 0.0;
    // The value of the last setValue, step or finished typing.
    double m_entered = 0.0;
    double m_step = 1.0;
    bool m_redrawing = false;
    bool m_invalid = false;
};
