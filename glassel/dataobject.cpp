/*
 * Each setter stores a differing value and emits none(); an equal value returns early without a
 * notification.
 */
#include "dataobject.h"

DataObject::DataObject(QObject *parent)
    : QObject(parent)
{
}

DataObject::DataObject(const QString &name, const QString &serial, bool selected, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_serial(serial)
    , m_selected(selected)
{
}

void DataObject::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit none();
}

void DataObject::setSerial(const QString &serial)
{
    if (serial == m_serial)
        return;
    m_serial = serial;
    emit none();
}

void DataObject::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    emit none();
}
