#pragma once

#include <QLineEdit>
#include <QString>

// A line edit that stands for one configuration key and reports every change
// of its text, typed or set by code, with the key.
class ConfigLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ConfigLineEdit(const QString &key, QWidget *parent = nullptr);

    QString key() const { return m_key; }

signals:
    void valueChangedName(QString text, QString key);

public slots:
    void valueChangeName(const QString &text);

private:
    QString m_key;
};
