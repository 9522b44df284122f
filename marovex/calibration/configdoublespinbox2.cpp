/*
 * Implements the stepping decimal editor: button steps and typed text change m_value, redraw
 * writes it back to the field, and enter reports each new value once. The field's textChanged
 * serves both typing and redraw reports, told apart by m_redrawing.
 */
#include "configdoublespinbox2.h"

#include "stepeditorparts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

namespace {

const int Decimals = 2;
// Half the shown precision: a step that lands on a bound as shown is allowed.
const double Tolerance = 0.005;

QString valueText(double value)
{
    return QString::number(value, 'f', Decimals);
}

} // namespace

ConfigDoubleSpinBox2::ConfigDoubleSpinBox2(const QString &key, QWidget *parent)
    : QWidget(parent)
    , m_key(key)
{
    const StepEditorParts parts = StepEditorParts::build(this, false);
    m_up = parts.up;
    m_down = parts.down;
    m_field = parts.field;
    // Typed text that is not reported shows in red.
    m_field->setStyleSheet(m_field->styleSheet()
                           + QStringLiteral(" QLineEdit[invalid=\"true\"] { color: #C00000; }"));
    connect(m_field, &QLineEdit::textChanged, this, &ConfigDoubleSpinBox2::textChanged);
    connect(m_field, &QLineEdit::editingFinished, this, &ConfigDoubleSpinBox2::editingFinished);
    connect(m_up, &QPushButton::clicked, this, &ConfigDoubleSpinBox2::valueUp);
    connect(m_down, &QPushButton::clicked, this, &ConfigDoubleSpinBox2::valueDown);
}

void ConfigDoubleSpinBox2::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

void ConfigDoubleSpinBox2::setSingleStep(double step)
{
    m_step = step;
}

void ConfigDoubleSpinBox2::setValue(double value)
{
    m_value = value;
    m_entered = value;
    // Blocking keeps redraw from reporting, and setting m_entered keeps the next enter silent.
    const QSignalBlocker blocker(m_field);
    redraw();
}

void ConfigDoubleSpinBox2::setUnit(const QString &unit)
{
    m_unit = unit;
    // Not blocked, so this redraw reports the current value.
    redraw();
}

void ConfigDoubleSpinBox2::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
}

void ConfigDoubleSpinBox2::valueUp()
{
    if (m_value + m_step > m_maximum + Tolerance)
        return;
    m_value += m_step;
    // The redraw reports through textChanged and re-parses the two-decimal text, so
    // 0.30000000000000004 becomes 0.3 and steps do not drift.
    redraw();
    enter();
}

void ConfigDoubleSpinBox2::valueDown()
{
    if (m_value - m_step < m_minimum - Tolerance)
        return;
    m_value -= m_step;
    redraw();
    enter();
}

void ConfigDoubleSpinBox2::textChanged(const QString &text)
{
    bool ok = false;
    // Takes the text before the first blank: "12.50 kn" parses as 12.5.
    const double value = text.split(QLatin1Char(' ')).first().toDouble(&ok);
    if (!m_redrawing) {
        // Typed: only a number within the range is taken.
        const bool inRange = ok && value >= m_minimum && value <= m_maximum;
        setInvalid(!inRange);
        if (!inRange)
            return;
    }
    m_value = ok ? value : 0.0;
    emit valueChangedName(valueText(m_value), m_key);
}

void ConfigDoubleSpinBox2::valueChangeName(const QString &text)
{
    emit valueChangedName(text, m_key);
}

void ConfigDoubleSpinBox2::valueChangeName(double value)
{
    Q_UNUSED(value)
}

void ConfigDoubleSpinBox2::editingFinished()
{
    if (m_invalid) {
        // The value from before the typing comes back.
        const bool reported = valueText(m_value) == valueText(m_entered);
        m_value = m_entered;
        {
            const QSignalBlocker blocker(m_field);
            redraw();
        }
        if (!reported)
            emit valueChangedName(valueText(m_value), m_key);
        return;
    }
    enter();
}

void ConfigDoubleSpinBox2::enter()
{
    // Compared as shown text, so 5.001 after 5.00 is not a new entry.
    if (valueText(m_value) == valueText(m_entered))
        return;
    m_entered = m_value;
    emit valueEntered(valueText(m_value), m_key);
}

void ConfigDoubleSpinBox2::redraw()
{
    m_redrawing = true;
    setInvalid(false);
    m_field->setText(valueText(m_value) + QLatin1Char(' ') + m_unit);
    m_redrawing = false;
}

void ConfigDoubleSpinBox2::setInvalid(bool invalid)
{
    if (m_invalid == invalid)
        return;
    m_invalid = invalid;
    m_field->setProperty("invalid", invalid);
    // Repolishing makes the style sheet's invalid-property selector take effect.
    m_field->style()->unpolish(m_field);
    m_field->style()->polish(m_field);
}
