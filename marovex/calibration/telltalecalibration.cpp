/*
 * Builds the telltale page and keeps the sensor, the slot it is assigned to and the readouts in
 * step. refreshSensor finds the current sensor's slot by asking the server for each slot's
 * configuration, and changeDataID moves the sensor entry when another slot is chosen. Both end in
 * refreshOffsets, which reloads the name, clears the readouts and shows or hides the per-sensor
 * widgets. The value and state of all twelve slots are polled every 250 ms, and readData shows
 * only the current slot's pair, while raw sensor input arrives separately through the reader.
 */
#include "telltalecalibration.h"

#include "formatresponse.h"
#include "livelines.h"
#include "pagereads.h"
#include "rawdataclient.h"
#include "rawdatareader.h"
#include "sensorconfigcombobox2.h"
#include "serverinterface.h"
#include "smalldataclient.h"
#include "valueconfig.h"

#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QSpinBox>

namespace {

// Slot i, counted from 1, is value 1500 + 2(i - 1), so slot 12 is 1522 and its state is 1523.
const int FirstSlot = 1500;
const int SlotCount = 12;
// Same number as FirstSlot, but used as the configuration id of the common limits, not as a value
// id.
const int LimitsConfig = 1500;
const int TelltaleRaw = 689;
const int StateUnit = 51;
const int PollMs = 250;

} // namespace

TelltaleCalibration::TelltaleCalibration(QWidget *parent)
    : QWidget(parent)
    , m_rawClient(new rawDataClient(this))
{
    auto *sensorLabel = new QLabel(QStringLiteral("Telltale ID"), this);
    m_slotLabel = new QLabel(QStringLiteral("Assigned to Value"), this);
    m_descriptionLabel = new QLabel(QStringLiteral("Description"), this);
    auto *commonLabel = new QLabel(QStringLiteral("Common Settings"), this);
    m_rawLine = new QLabel(this);
    m_valueLine = new QLabel(this);
    m_stateLine = new QLabel(this);
    // Values that arrive as text are the server's, shown as they stand.
    m_valueLine->setTextFormat(Qt::PlainText);
    m_stateLine->setTextFormat(Qt::PlainText);

    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("description"));
    connect(m_description, &QLineEdit::textChanged, this, &TelltaleCalibration::updateDescription);

    m_sensor = new SensorConfigComboBox2(slotConfig(FirstSlot), QString(), this);
    m_sensor->setObjectName(QStringLiteral("sensor"));
    connect(m_sensor, &SensorConfigComboBox2::sensorChanged, this, &TelltaleCalibration::refreshSensor);

    m_slot = new QComboBox(this);
    m_slot->setObjectName(QStringLiteral("slot"));
    // Item data is the slot's value id. 0 stands for no slot and matches m_dataId's unassigned
    // value, so findData(0) selects this item.
    m_slot->addItem(QStringLiteral("Not assigned"), 0);
    for (int i = 1; i <= SlotCount; ++i)
        m_slot->addItem(QStringLiteral("Telltale %1").arg(i), FirstSlot + 2 * (i - 1));
    m_slot->setCurrentIndex(0);

    m_duration = new QSpinBox(this);
    m_duration->setObjectName(QStringLiteral("duration"));
    m_duration->setRange(5, 60);
    m_duration->setSingleStep(5);
    PageReads::writeWhenTypingEnds(m_duration);
    m_furled = PageReads::newDoubleSpinBox(this, 10, 50, 5, 0, "furled");
    m_laminar = PageReads::newDoubleSpinBox(this, 50, 200, 5, 0, "laminar");

    QVector<ValueRequest> requests;
    for (int i = 0; i < SlotCount; ++i) {
        // Both ids of every slot are requested up front, 24 in all, so changing the slot needs no
        // new subscription; readData filters by m_dataId.
        requests.append(ValueRequest(FirstSlot + 2 * i, 0, 1));
        requests.append(ValueRequest(FirstSlot + 2 * i + 1, StateUnit, 1));
    }
    m_values = pollLiveValues(this, requests, PollMs);
    connect(m_values, &smallDataClient::ServerValue, this, &TelltaleCalibration::readData);

    m_reader = new rawDataReader(m_rawClient);
    connect(m_reader, qOverload<double>(&rawDataReader::newValue), this, &TelltaleCalibration::newValueReceived);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->addWidget(sensorLabel, 2, 0);
    grid->addWidget(m_sensor, 2, 1, 1, 2);
    grid->setRowMinimumHeight(7, 30);
    grid->addWidget(m_slotLabel, 8, 0);
    grid->addWidget(m_slot, 8, 1);
    grid->addWidget(m_descriptionLabel, 9, 0);
    grid->addWidget(m_description, 9, 1, 1, 3);
    grid->setRowMinimumHeight(12, 20);
    grid->addWidget(m_rawLine, 13, 1, 1, 3);
    grid->addWidget(m_valueLine, 14, 1, 1, 3);
    grid->addWidget(m_stateLine, 15, 1, 1, 3);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 16, 0, 1, -1);
    grid->setRowMinimumHeight(17, 45);
    grid->addWidget(commonLabel, 17, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Analysis Duration"), this), 18, 0);
    grid->addWidget(m_duration, 18, 1);
    grid->addWidget(new QLabel(QStringLiteral("s"), this), 18, 2);
    grid->addWidget(new QLabel(QStringLiteral("Max. deviation for Furled"), this), 19, 0);
    grid->addWidget(m_furled, 19, 1);
    grid->addWidget(new QLabel(QStringLiteral("σ"), this), 19, 2);
    grid->addWidget(new QLabel(QStringLiteral("Max. deviation for Laminar"), this), 20, 0);
    grid->addWidget(m_laminar, 20, 1);
    grid->addWidget(new QLabel(QStringLiteral("σ"), this), 20, 2);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 21, 0, 1, -1);

    // Stored values are shown before the valueChanged connections below exist, so filling the
    // editors does not write the same values back.
    refreshSensor();
    refreshLimits();

    connect(m_duration, qOverload<int>(&QSpinBox::valueChanged), this, &TelltaleCalibration::updateTime);
    connect(m_furled, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &TelltaleCalibration::updateFurled);
    connect(m_laminar, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &TelltaleCalibration::updateLaminar);
    connect(m_slot, qOverload<int>(&QComboBox::currentIndexChanged), this, &TelltaleCalibration::changeDataID);
}

int TelltaleCalibration::slotConfig(int valueId)
{
    return ValueConfig::configId(valueId);
}

void TelltaleCalibration::readData(Response res)
{
    // With no slot assigned, every reply is ignored and the value and state lines stay empty.
    if (m_dataId == 0)
        return;
    const int id = res.request.dataId;
    if (id == m_dataId) {
        // The slot number comes from the id: 1504 gives (1504 - 1500) / 2 + 1 = 3, so the line
        // reads as Telltale 3. The QByteArray keeps the Latin-1 text alive while formatResponse
        // uses the pointer.
        const QByteArray label = QStringLiteral("Telltale %1").arg((m_dataId - FirstSlot) / 2 + 1).toLatin1();
        m_valueLine->setText(formatResponse(res, label.constData(), 1));
    } else if (id == m_dataId + 1) {
        m_stateLine->setText(formatResponse(res, "State", 0));
    }
}

void TelltaleCalibration::refreshOffsets(int sensorId)
{
    // Keeps the clearing and refilling of the name from reaching updateDescription, which would
    // write it back to the server.
    const QSignalBlocker blocker(m_description);
    m_reader->setSource(sensorId, TelltaleRaw);
    m_description->clear();
    if (m_dataId != 0) {
        const QVariantMap config
            = ServerInterface::callServer("getValueConfig", {{QStringLiteral("valueID"), m_dataId}}).toMap();
        m_description->setText(config.value(QStringLiteral("Name")).toString());
    }
    m_valueLine->clear();
    m_stateLine->clear();
    m_rawLine->clear();
    const bool sensor = sensorId > 0;
    // With no sensor (id 0 or less), the readouts, the slot choice and the name field are hidden
    // along with their labels.
    for (QWidget *widget : {static_cast<QWidget *>(m_rawLine), static_cast<QWidget *>(m_valueLine),
                            static_cast<QWidget *>(m_stateLine), static_cast<QWidget *>(m_slot),
                            static_cast<QWidget *>(m_description), static_cast<QWidget *>(m_slotLabel),
                            static_cast<QWidget *>(m_descriptionLabel)})
        widget->setVisible(sensor);
    m_slot->setEnabled(sensor);
    // The name can be edited only once a slot is assigned, since updateDescription needs m_dataId.
    m_description->setEnabled(m_dataId != 0);
}

void TelltaleCalibration::refreshSensor()
{
    // Reset first, so a sensor listed on no slot, or no sensor at all, shows Not assigned.
    m_dataId = 0;
    const int sensor = m_sensor->sensorId();
    if (sensor >= 1) {
        // Read where changeDataID writes: the configuration of the slot's value.
        for (int i = 0; i < SlotCount; ++i) {
            const int id = FirstSlot + 2 * i;
            // Up to twelve server calls; the first slot whose sensor setting equals the chosen
            // sensor wins.
            const QVariantMap settings
                = ServerInterface::callServer("getConfigSetting", {{QStringLiteral("configID"), slotConfig(id)}})
                      .toMap();
            if (settings.value(QStringLiteral("sensor")).toInt() == sensor) {
                m_dataId = id;
                break;
            }
        }
    }
    qDebug() << "Telltale dataId:" << m_dataId << "sensorId:" << sensor;
    {
        // Blocked so that selecting the found slot does not run changeDataID and rewrite the
        // assignment it was just read from.
        const QSignalBlocker blocker(m_slot);
        const int index = m_slot->findData(m_dataId);
        m_slot->setCurrentIndex(index >= 0 ? index : 0);
    }
    refreshOffsets(sensor);
}

void TelltaleCalibration::refreshLimits()
{
    bool read = false;
    const QVariantMap settings = PageReads::config(LimitsConfig, &read);
    // Missing keys give the defaults 15, 30 and 100. Stored numbers are read as doubles and cut to
    // whole numbers, so 32.7 shows as 32.
    const auto whole = [&settings](const char *key, int fallback) {
        const QString name = QString::fromLatin1(key);
        return settings.contains(name) ? int(settings.value(name).toDouble()) : fallback;
    };
    PageReads::showSetting(m_duration, read, whole("duration", 15));
    PageReads::showSetting(m_furled, read, double(whole("furled_limit", 30)));
    PageReads::showSetting(m_laminar, read, double(whole("laminar_limit", 100)));
}

void TelltaleCalibration::updateDescription(QString text)
{
    // Names of one or two characters are not written. The state value gets the same name with "
    // State" added, so Jib also stores Jib State.
    if (text.size() <= 2 || m_dataId == 0)
        return;
    ValueConfig::writeName(m_dataId, text);
    ValueConfig::writeName(m_dataId + 1, text + QStringLiteral(" State"));
}

void TelltaleCalibration::newValueReceived(double val)
{
    m_rawLine->setText(QStringLiteral("Raw Input from Telltale: ") + QString::number(val, 'f', 1));
}

void TelltaleCalibration::changeDataID(int index)
{
    // The old slot's sensor entry is cleared before the new one is written, so the sensor is not
    // left listed on the slot it left.
    const int old = m_dataId;
    m_dataId = m_slot->itemData(index).toInt();
    const int sensor = m_sensor->sensorId();
    if (old != 0)
        ServerInterface::writeConfigSetting(slotConfig(old), "sensor", QVariant());
    // Index 0 is Not assigned: m_dataId becomes 0 and only the old slot is cleared.
    if (index > 0)
        ServerInterface::writeConfigSetting(slotConfig(m_dataId), "sensor", sensor);
    qDebug() << "setting telltale for: dataid" << m_dataId << "sensor" << sensor;
    refreshOffsets(sensor);
}

void TelltaleCalibration::updateTime(int value)
{
    // Each of the three limit editors writes its value to the limits configuration as soon as it
    // changes.
    ServerInterface::writeConfigSetting(LimitsConfig, "duration", value);
}

void TelltaleCalibration::updateLaminar(double value)
{
    ServerInterface::writeConfigSetting(LimitsConfig, "laminar_limit", value);
}

void TelltaleCalibration::updateFurled(double value)
{
    ServerInterface::writeConfigSetting(LimitsConfig, "furled_limit", value);
}
