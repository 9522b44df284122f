/*
 * Fills a combo box once with the sensor choices of a configuration and then follows the user's
 * choice. fill runs in the constructor before currentIndexChanged is connected, so building the
 * list writes nothing. After that, currentIndexC writes and announces each choice, while
 * setSensorId and setNoSensorText change the box with its signals blocked. Item data holds the
 * sensor id, with 0 for the no-choice entry.
 */
#include "sensorconfigcombobox2.h"

#include "sensorinfo.h"
#include "serverinterface.h"

#include <QDebug>
#include <QSignalBlocker>

namespace {

const QString NotSelected = QStringLiteral("NOT SELECTED");
const QString NoSensor = QStringLiteral("NO SENSOR AVAILABLE");
const QString SensorOffline = QStringLiteral("SENSOR OFFLINE");

} // namespace

SensorConfigComboBox2::SensorConfigComboBox2(int configID, const QString &key, QWidget *parent)
    : ConfigComboBox2(QString(), parent)
    , m_key(key)
    , m_configID(configID)
{
    fill();
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SensorConfigComboBox2::currentIndexC);
}

void SensorConfigComboBox2::fill()
{
    // An entry without a sensor id of 1 or more would pose as "NOT SELECTED",
    // and choosing it would clear the stored sensor.
    QVector<SensorInfo> sensors;
    for (const SensorInfo &sensor : getSensorChoices(m_configID)) {
        if (sensor.sensorId < 1) {
            qDebug() << "SensorConfigComboBox2: sensor choice without a valid id left out:" << sensor.sensorId
                     << sensor.name;
            continue;
        }
        sensors.append(sensor);
    }
    m_hasSensors = !sensors.isEmpty();

    // With an empty key and sensors present, the first sensor is preselected and no "NOT SELECTED"
    // entry is made. Otherwise the stored id (0 when absent) is looked up, and entry 0 carries id
    // 0.
    if (m_key.isEmpty() && m_hasSensors) {
        m_sensorId = sensors.first().sensorId;
    } else {
        m_sensorId = getConfigSetting(m_configID).value(m_key, 0);
        addItem(NotSelected, 0);
    }

    for (const SensorInfo &sensor : qAsConst(sensors)) {
        // An inactive sensor is listed only when it is the stored one, marked " (OFF)", so the box
        // still shows what is stored.
        if (!sensor.active && sensor.sensorId != m_sensorId)
            continue;
        addItem(sensor.active ? sensor.name : sensor.name + QStringLiteral(" (OFF)"), sensor.sensorId);
        if (sensor.sensorId == m_sensorId)
            setCurrentIndex(count() - 1);
    }

    // With no sensors and nothing stored, entry 0 is swapped for "NO SENSOR AVAILABLE", still with
    // id 0, and the box is disabled.
    if (!m_hasSensors && m_sensorId < 1) {
        removeItem(0);
        insertItem(0, NoSensor, 0);
        setEnabled(false);
    }
}

void SensorConfigComboBox2::currentIndexC(int index)
{
    m_sensorId = itemData(index, Qt::UserRole).toInt();
    if (!m_key.isEmpty())
        ServerInterface::writeConfigSetting(m_configID, m_key.toLatin1().constData(),
                                            m_sensorId > 0 ? QVariant(m_sensorId) : QVariant());
    emit sensorChanged(m_sensorId);
}

void SensorConfigComboBox2::setNoSensorText(const QString &text)
{
    const QSignalBlocker blocker(this);
    if (count() > 0 && itemText(0) == SensorOffline) {
        addItem(text, 0);
        setCurrentIndex(0);
    } else if (count() > 0 && itemData(0, Qt::UserRole).userType() == QMetaType::Int
               && itemData(0, Qt::UserRole).toInt() == 0) {
        setItemText(0, text);
    }
}

void SensorConfigComboBox2::setSensorId(int sensorId)
{
    const int index = findData(sensorId, Qt::UserRole);
    if (index < 0) {
        qDebug() << "SensorConfigComboBox2: sensor" << sensorId << "is not among the choices of" << m_key;
        return;
    }
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
    m_sensorId = sensorId;
}
