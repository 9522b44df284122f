#include "configcombobox2.h"

ConfigComboBox2::ConfigComboBox2(const QString &key, QWidget *parent)
    : QComboBox(parent)
    , m_key(key)
{
    // Every index change is relayed, including -1 when the box empties.
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, &ConfigComboBox2::valueChange);
}

void ConfigComboBox2::valueChange(int index)
{
    emit valueChangedIndex(m_key, index);
    emit valueChangedName(itemText(index), m_key);
    emit valueChanged(m_key, itemData(index, Qt::UserRole));
}
