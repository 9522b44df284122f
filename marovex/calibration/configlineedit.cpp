/*
 * Forwards each text change of the edit through valueChangedName, with its key attached.
 */
#include "configlineedit.h"

ConfigLineEdit::ConfigLineEdit(const QString &key, QWidget *parent)
    : QLineEdit(parent)
    , m_key(key)
{
    connect(this, &QLineEdit::textChanged, this, &ConfigLineEdit::valueChangeName);
}

void ConfigLineEdit::valueChangeName(const QString &text)
{
    emit valueChangedName(text, m_key);
}
