/*
 * Holds seven wind values in one array, with setters that notify only on change and text getters
 * that format on each read.
 */
#include "winddata.h"

WindData::WindData(QObject *parent)
    : QObject(parent)
{
}

QString WindData::twsText() const
{
    // For example, 12.345 gives "12.3".
    return QString::number(m_values[Tws], 'f', 1);
}

QString WindData::awsText() const
{
    return QString::number(m_values[Aws], 'f', 1);
}

QString WindData::awaText() const
{
    // For example, 44.6 gives "45".
    return QString::number(m_values[Awa], 'f', 0);
}

QString WindData::twaText() const
{
    return QString::number(m_values[Twa], 'f', 0);
}

QString WindData::optText() const
{
    return QString::number(m_values[OptTwa], 'f', 0);
}

void WindData::write(Field field, double value)
{
    // Exact comparison; NaN compares unequal to everything.
    if (m_values[field] == value)
        return;
    // The value is written before the signal so that bindings reading it get the new value.
    m_values[field] = value;
    emit windChanged();
}
