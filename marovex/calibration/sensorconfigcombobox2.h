#pragma once

#include "configcombobox2.h"

// The sensors the server offers for one configuration, with the one stored
// under the box's key selected. A choice of the user is written to the server
// at once (the sensor id, or null for "NOT SELECTED") and announced with
// sensorChanged; filling the box writes and announces nothing. With an empty
// key the box neither reads nor writes a stored choice.
class SensorConfigComboBox2 : public ConfigComboBox2
{
    Q_OBJECT
public:
    SensorConfigComboBox2(int configID, const QString &key, QWidget *parent = nullptr);

    int sensorId() const { return m_sensorId; }
    bool hasSensors() const { return m_hasSensors; }
    // Gives the no-sensor entry a page's own wording, silently.
    void setNoSensorText(const QString &text);
    // Shows the choice another box made of the same key, without writing or
    // announcing it; an id the box does not list is ignored.
    void setSensorId(int sensorId);

signals:
    void sensorChanged(int sensorId);

public slots:
    void currentIndexC(int index);

private:
    void fill();

    QString m_key;
    int m_configID;
    int m_sensorId = 0;
    bool m_hasSensors = false;
};
