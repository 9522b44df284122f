#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;

// An integer editor for one configuration key: a down button, the value with
// a blank and the unit, an up button. A step that would leave the range is
// refused. Every change of the shown value is reported as (value, key), the
// value in decimal without the unit; the page writes the server.
class ConfigSpinBox2 : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigSpinBox2(const QString &key, QWidget *parent = nullptr);

    // Neither clamps nor redraws the value.
    void setRange(int minimum, int maximum);
    void setSingleStep(int step);
    // No range check; reported unless the editor's signals are blocked.
    void setValue(int value);
    void setUnit(const QString &unit);
    // Greys both buttons to the light arrows and makes them inert.
    void setEnabled(bool enabled);

    int value() const { return m_value; }
    QString key() const { return m_key; }

signals:
    void valueChangedName(QString value, QString key);

public slots:
    void valueUp();
    void valueDown();
    void textChanged(const QString &text);
    void valueChangeName(const QString &text);
    // Reports nothing.
    void valueChangeName(int value);

private:
    void redraw();

    QPushButton *m_up;
    QPushButton *m_down;
    QLineEdit *m_field;
    QString m_unit;
    QString m_key;
    int m_minimum = 0;
    int m_maximum = 10;
    int m_value = 0;
    int m_step = 1;
};
