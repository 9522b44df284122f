#pragma once

#include <QComboBox>
#include <QString>
#include <QVariant>

// A combo box that stands for one configuration key. It never talks to the
// server: every change of the current entry (by the user, by code, while the
// box is cleared or filled) is reported in three forms, and the page that owns
// the box writes the server.
class ConfigComboBox2 : public QComboBox
{
    Q_OBJECT
public:
    explicit ConfigComboBox2(const QString &key, QWidget *parent = nullptr);

    QString key() const { return m_key; }

signals:
    void valueChangedIndex(QString val, int index);
    void valueChangedName(QString val, QString name);
    void valueChanged(QString name, QVariant value);

public slots:
    // Emits valueChangedIndex(key, index), valueChangedName(entry text, key)
    // and valueChanged(key, entry data), in this order.
    void valueChange(int index);

private:
    QString m_key;
};
