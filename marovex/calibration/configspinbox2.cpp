/*
 * An integer editor that steps its value by a fixed step inside a range and reports every change
 * of its text as the number and its key. The constructor takes the two buttons and the line edit
 * from StepEditorParts and wires them. setValue, setUnit and both buttons go through redraw. The
 * new text it writes reaches textChanged, which re-reads the number from the text and emits
 * valueChangedName.
 */
#include "configspinbox2.h"

#include "stepeditorparts.h"

#include <QLineEdit>
#include <QPushButton>

ConfigSpinBox2::ConfigSpinBox2(const QString &key, QWidget *parent)
    : QWidget(parent)
    , m_key(key)
{
    const StepEditorParts parts = StepEditorParts::build(this, true);
    m_up = parts.up;
    m_down = parts.down;
    m_field = parts.field;
    connect(m_field, &QLineEdit::textChanged, this, &ConfigSpinBox2::textChanged);
    connect(m_up, &QPushButton::clicked, this, &ConfigSpinBox2::valueUp);
    connect(m_down, &QPushButton::clicked, this, &ConfigSpinBox2::valueDown);
}

void ConfigSpinBox2::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

void ConfigSpinBox2::setSingleStep(int step)
{
    m_step = step;
}

void ConfigSpinBox2::setValue(int value)
{
    m_value = value;
    redraw();
}

void ConfigSpinBox2::setUnit(const QString &unit)
{
    m_unit = unit;
    redraw();
}

void ConfigSpinBox2::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
}

void ConfigSpinBox2::valueUp()
{
    // In 64 bits, so that a step near the int limits cannot wrap.
    if (qint64(m_value) + m_step > m_maximum)
        return;
    m_value += m_step;
    redraw();
}

void ConfigSpinBox2::valueDown()
{
    if (qint64(m_value) - m_step < m_minimum)
        return;
    m_value -= m_step;
    redraw();
}

void ConfigSpinBox2::textChanged(const QString &text)
{
    // The number is the text up to the first blank: "12 cm" gives 12, and a first word that is not
    // a whole number gives 0.
    m_value = text.split(QLatin1Char(' ')).first().toInt();
    emit valueChangedName(QString::number(m_value), m_key);
}

void ConfigSpinBox2::valueChangeName(const QString &text)
{
    emit valueChangedName(text, m_key);
}

void ConfigSpinBox2::valueChangeName(int value)
{
    Q_UNUSED(value)
}

void ConfigSpinBox2::redraw()
{
    m_field->setText(QString::number(m_value) + QLatin1Char(' ') + m_unit);
}
