#pragma once

#include <QObject>
#include <QString>

// One row of the screen selection: the screen's location as shown, its
// serial as returned when the row is tapped, and whether it is the screen
// chosen now. Every property notifies through none(), on a change only.
class DataObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY none)
    Q_PROPERTY(QString serial READ serial WRITE setSerial NOTIFY none)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY none)
public:
    explicit DataObject(QObject *parent = nullptr);
    DataObject(const QString &name, const QString &serial, bool selected, QObject *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString serial() const { return m_serial; }
    void setSerial(const QString &serial);
    bool selected() const { return m_selected; }
    void setSelected(bool selected);

signals:
    void none();

private:
    QString m_name;
    QString m_serial;
    bool m_selected = false;
};
