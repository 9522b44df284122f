/*
 * Runs the linear channel page. The user picks a sensor and one of its two inputs, and the
 * server's sensor mapping says what that input overwrites. When the input overwrites nothing, it
 * can be tied to one of the channel values 250 to 265 by writing that value's "sensor" and
 * "channel" settings. refreshSensor finds which channel value already points at the chosen sensor
 * and input, and refreshOffsets then reloads the mapping, name and unit and sets visibility; most
 * slots end in one of these two. Raw readings arrive through a rawDataReader on the page's own
 * client, channel values are polled every 250 ms, and the last sensor and input are kept in
 * QSettings between instances.
 */
#include "linearcalibration.h"

#include "configcombobox2.h"
#include "formatresponse.h"
#include "linearwizard.h"
#include "livelines.h"
#include "pointtablepage.h"
#include "rawdataclient.h"
#include "rawdatareader.h"
#include "sensorconfigcombobox2.h"
#include "serverinterface.h"
#include "smalldataclient.h"
#include "unit.h"
#include "valueconfig.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpacerItem>

namespace {

// Poll interval in milliseconds for the channel values.
const int PollMs = 250;
// Raw ids of the two inputs, stored as item data of the input combobox; the input number written
// to the server is the index plus 1.
const int Input1 = 457;
const int Input2 = 458;
// The unit combobox index equals the unit code, so only codes 0 to 50 can be shown or chosen.
const int OfferedUnits = 51; // codes 0 to 50

// One entry of the "Use input as" list; mapId is the sensor mapping written for the input, and 0
// means the input stays a linear channel.
struct Use
{
    const char *text;
    int mapId;
};

// The order of this table is the order of the combobox items.
const Use uses[] = {
    {"Linear Channel only", 0}, {"Heel sensor", 22},        {"Trim fore aft", 23},         {"Mast angle", 24},
    {"Keel angle", 25},         {"Rudder angle (Stb)", 20}, {"Rudder angle (Port)", 21},
};

const char *helpText = "Use the Linear Channels in combination with Veltora Plexund devices. You can freely assign "
                       "the channel text and the unit for all channels. Plexund devices have 0-5000mV input range. "
                       "Use the correction table to handle non linear sensors.\n";

QString settingsGroup()
{
    return QStringLiteral("LinearChannel");
}

} // namespace

LinearCalibration::LinearCalibration(QWidget *parent)
    : QWidget(parent)
    , m_client(new rawDataClient(this))
{
    auto *sensorLabel = new QLabel(QStringLiteral("Sensor"), this);
    auto *inputLabel = new QLabel(QStringLiteral("Input channel"), this);
    auto *useLabel = new QLabel(QStringLiteral("Use input as"), this);
    auto *channelLabel = new QLabel(QStringLiteral("Linear Channel"), this);
    auto *descriptionLabel = new QLabel(QStringLiteral("Description Text"), this);
    auto *unitLabel = new QLabel(QStringLiteral("Unit"), this);
    auto *help = new QLabel(QString::fromLatin1(helpText), this);
    help->setWordWrap(true);
    m_rawLine = new QLabel(this);
    m_valueLine = new QLabel(this);
    m_valueLine->setTextFormat(Qt::PlainText);
    m_wizard = new QPushButton(QStringLiteral("Wizard"), this);
    m_table = new QPushButton(QStringLiteral("Correction Table"), this);
    m_description = new QLineEdit(this);

    QSettings settings;
    settings.beginGroup(settingsGroup());
    const int lastSensor = settings.value(QStringLiteral("lastSensor"), 0).toInt();
    // A stored input other than 1 or 2 falls back to 1, so that lastChannel - 1 is a valid index
    // for the two inputs.
    int lastChannel = settings.value(QStringLiteral("lastChannel"), 1).toInt();
    if (lastChannel != 1 && lastChannel != 2)
        lastChannel = 1;
    settings.endGroup();

    m_sensor = new SensorConfigComboBox2(ValueConfig::configId(FirstChannel), QString(), this);
    if (lastSensor > 0) {
        // The blocker keeps signals silent while the stored sensor is selected, and currentIndexC
        // is then called directly with the new index.
        const QSignalBlocker blocker(m_sensor);
        m_sensor->setCurrentIndex(m_sensor->findData(lastSensor));
        m_sensor->currentIndexC(m_sensor->currentIndex());
    }
    connect(m_sensor, &SensorConfigComboBox2::sensorChanged, this, &LinearCalibration::refreshSensor);

    m_input = new ConfigComboBox2(QStringLiteral("Channel"), this);
    m_input->addItem(QStringLiteral("Input 1"), Input1);
    m_input->addItem(QStringLiteral("Input 2"), Input2);
    m_input->setCurrentIndex(lastChannel - 1);

    m_use = new ConfigComboBox2(QStringLiteral("Overwrite"), this);
    for (const Use &use : uses)
        m_use->addItem(QString::fromLatin1(use.text), use.mapId);
    // getMeaningOverwrite blocks this combobox's signals while it shows the server's mapping, so
    // only user choices reach updateMeaning.
    connect(m_use, qOverload<int>(&QComboBox::currentIndexChanged), this, &LinearCalibration::updateMeaning);

    m_channel = new QComboBox(this);
    // Item data 0 means no channel; items 1 to 16 carry value ids 250 to 265.
    m_channel->addItem(QStringLiteral("Not assigned"), 0);
    for (int i = 0; i < ChannelCount; ++i)
        m_channel->addItem(QStringLiteral("Linear Channel %1").arg(i + 1), FirstChannel + i);
    m_channel->setCurrentIndex(0);

    m_unit = new ConfigComboBox2(QStringLiteral("Unit"), this);
    for (int code = 0; code < OfferedUnits; ++code)
        m_unit->addItem(QString::fromLatin1(Unit(code).name()));
    connect(m_unit, &ConfigComboBox2::valueChangedName, this, &LinearCalibration::changeUnit);
    connect(m_description, &QLineEdit::textChanged, this, &LinearCalibration::updateDescription);
    connect(m_wizard, &QPushButton::clicked, this, &LinearCalibration::WizardClicked);
    connect(m_table, &QPushButton::clicked, this, &LinearCalibration::openCalibration);

    // One request per channel value; readData keeps only the one that is assigned.
    QVector<ValueRequest> requests;
    for (int i = 0; i < ChannelCount; ++i)
        requests.append(ValueRequest(FirstChannel + i, 0, 1));
    m_values = pollLiveValues(this, requests, PollMs);
    connect(m_values, &smallDataClient::ServerValue, this, &LinearCalibration::readData);

    // The wizard is given the same client, so its reader shares the page's raw data connection.
    m_reader = new rawDataReader(m_client);
    connect(m_reader, qOverload<double>(&rawDataReader::newValue), this, &LinearCalibration::newValueReceived);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->addWidget(sensorLabel, 2, 0);
    grid->addWidget(m_sensor, 2, 1, 1, 2);
    grid->addWidget(inputLabel, 3, 0);
    grid->addWidget(m_input, 3, 1);
    grid->addWidget(useLabel, 4, 0);
    grid->addWidget(m_use, 4, 1, 1, 2);
    grid->addWidget(m_wizard, 6, 1);
    grid->addWidget(m_table, 6, 2);
    grid->setRowMinimumHeight(7, 30);
    grid->addWidget(channelLabel, 8, 0);
    grid->addWidget(m_channel, 8, 1);
    grid->addWidget(descriptionLabel, 9, 0);
    grid->addWidget(m_description, 9, 1, 1, 3);
    grid->addWidget(unitLabel, 10, 0);
    grid->addWidget(m_unit, 10, 1);
    grid->setRowMinimumHeight(12, 20);
    grid->addWidget(help, 13, 0, 1, 4);
    grid->addWidget(m_rawLine, 14, 0, 1, 4);
    grid->addWidget(m_valueLine, 15, 0, 1, 4);
    grid->setRowMinimumHeight(17, 20);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 18, 0, 1, 4);
    // These six widgets are shown only while the input is used as a linear channel.
    m_channelRows = {channelLabel, m_channel, descriptionLabel, m_description, unitLabel, m_unit};

    // The input and channel signals are connected only after the first refresh, so the setup of
    // their indexes writes nothing to the server.
    refreshSensor();
    connect(m_channel, qOverload<int>(&QComboBox::currentIndexChanged), this, &LinearCalibration::changeDataID);
    connect(m_input, qOverload<int>(&QComboBox::currentIndexChanged), this, &LinearCalibration::refreshSensor);
}

LinearCalibration::~LinearCalibration()
{
    QSettings settings;
    settings.beginGroup(settingsGroup());
    // Saves the sensor id and the input number (1 or 2) for the next instance of the page.
    settings.setValue(QStringLiteral("lastSensor"), m_sensor->sensorId());
    settings.setValue(QStringLiteral("lastChannel"), inputNumber());
    settings.endGroup();
}

int LinearCalibration::inputRawId() const
{
    // Gives 457 or 458, or 0 when no input is selected.
    return m_input->currentIndex() >= 0 ? m_input->currentData().toInt() : 0;
}

int LinearCalibration::inputNumber() const
{
    // Gives 0 when no input is selected, because the index is then -1.
    return m_input->currentIndex() + 1;
}

void LinearCalibration::readData(Response res)
{
    // Shows only the assigned channel value, and only while the input is not mapped to another
    // quantity.
    if (res.request.dataId != m_dataId || m_dataId == 0 || m_use->currentData().toInt() != 0)
        return;
    // The number in the label comes from the value id: 250 gives "Linear Channel 1" and 265 gives
    // "Linear Channel 16".
    const QByteArray label = QStringLiteral("Linear Channel %1").arg(m_dataId - 249).toLatin1();
    m_valueLine->setText(formatResponse(res, label.constData(), 1));
}

void LinearCalibration::getMeaningOverwrite(int sensorId, int rawId)
{
    const int mapId = ServerInterface::callServer("getSensorMapping", {{QStringLiteral("sensorID"), sensorId},
                                                                       {QStringLiteral("rawID"), rawId}})
                          .toInt();
    // The target of the wizard's correction: the mapped id if there is one, else the raw input
    // itself. For example, input 1 mapped to 22 gives 22, and input 1 unmapped gives 457.
    m_correctionRawId = mapId != 0 ? mapId : rawId;
    const QSignalBlocker blocker(m_use);
    const int index = m_use->findData(mapId);
    // A mapping id that is not in the list shows as item 0, "Linear Channel only".
    m_use->setCurrentIndex(index >= 0 ? index : 0);
}

void LinearCalibration::refreshOffsets(int sensorId)
{
    // Blocked so that loading the stored name and unit does not write them back through
    // updateDescription or changeUnit.
    const QSignalBlocker unitBlocker(m_unit);
    const QSignalBlocker descriptionBlocker(m_description);
    const int rawId = inputRawId();
    m_reader->setSource(sensorId, rawId);
    getMeaningOverwrite(sensorId, rawId);

    QVariantMap config;
    // With no channel assigned the map stays empty, so the description is cleared and the unit
    // shows code 0.
    if (m_dataId != 0)
        config = ServerInterface::callServer("getValueConfig", {{QStringLiteral("valueID"), m_dataId}}).toMap();
    m_description->setText(config.value(QStringLiteral("Name")).toString());
    const int unit = config.value(QStringLiteral("Unit")).toInt();
    // A unit code outside 0 to 50 is shown as 0.
    m_unit->setCurrentIndex(unit >= 0 && unit < OfferedUnits ? unit : 0);
    m_rawLine->clear();
    m_valueLine->clear();

    // valid needs a positive sensor id and a selected input; only additionally needs the mapping
    // to be 0.
    const bool valid = sensorId > 0 && rawId > 0;
    const bool only = valid && m_use->currentData().toInt() == 0;
    m_wizard->setVisible(valid);
    m_table->setVisible(valid);
    m_rawLine->setVisible(valid);
    m_valueLine->setVisible(valid);
    for (QWidget *widget : qAsConst(m_channelRows))
        widget->setVisible(only);
    m_input->setEnabled(sensorId > 0);
    m_use->setEnabled(valid);
    m_channel->setEnabled(only);
    m_description->setEnabled(m_dataId != 0);
    m_unit->setEnabled(m_dataId != 0);
}

void LinearCalibration::refreshSensor()
{
    // Reset first so that a search without a match leaves no channel assigned.
    m_dataId = 0;
    const int sensorId = m_sensor->sensorId();
    if (sensorId > 0) {
        const int input = inputNumber();
        // Makes one server call per value until a match is found; the first value whose settings
        // name this input number and sensor wins, and any later match is ignored.
        for (int valueId = FirstChannel; valueId < FirstChannel + ChannelCount; ++valueId) {
            const QVariantMap config = ServerInterface::callServer(
                                           "getConfigSetting", {{QStringLiteral("configID"), ValueConfig::configId(valueId)}})
                                           .toMap();
            if (config.value(QStringLiteral("channel")).toInt() == input
                && config.value(QStringLiteral("sensor")).toInt() == sensorId) {
                m_dataId = valueId;
                break;
            }
        }
    }
    qDebug() << "Linear dataId:" << m_dataId << "sensorId:" << sensorId;
    {
        // Blocked so that selecting the found channel does not run changeDataID and rewrite the
        // server's settings; when nothing matches, findData gives -1 and qMax turns it into item
        // 0.
        const QSignalBlocker blocker(m_channel);
        m_channel->setCurrentIndex(qMax(0, m_channel->findData(m_dataId)));
    }
    // refreshOffsets relies on the m_dataId found above.
    refreshOffsets(sensorId);
}

void LinearCalibration::updateDescription(QString text)
{
    // Names of two characters or fewer are not written, nor any name while no channel is assigned.
    if (text.length() <= 2 || m_dataId == 0)
        return;
    ValueConfig::writeName(m_dataId, text);
}

void LinearCalibration::newValueReceived(double val)
{
    m_rawLine->setText(QStringLiteral("Raw Input from Plexund: ") + QString::number(val, 'f', 1));
}

void LinearCalibration::WizardClicked()
{
    // The wizard has no parent and deletes itself when closed, which clears m_openWizard; the page
    // refreshes when the wizard stores new parameters.
    auto *wizard = new LinearWizard(m_client, m_sensor->sensorId(), m_correctionRawId);
    connect(wizard, &LinearWizard::ParametersChanged, this, &LinearCalibration::refreshSensor);
    m_openWizard = wizard;
    wizard->show();
}

// The unit is written as the combobox index, which equals its code.
void LinearCalibration::changeUnit(QString, QString)
{
    if (m_dataId == 0)
        return;
    ServerInterface::callServer("writeValueConfig", {{QStringLiteral("valueID"), m_dataId},
                                                     {QStringLiteral("name"), QStringLiteral("Unit")},
                                                     {QStringLiteral("value"), m_unit->currentIndex()}});
}

void LinearCalibration::updateMeaning(int index)
{
    const int sensorId = m_sensor->sensorId();
    const int rawId = inputRawId();
    const int mapId = m_use->itemData(index).toInt();
    qDebug() << "update meaning of" << sensorId << rawId << "to" << mapId;
    // Mapping 0 is sent as null to clear the input's mapping.
    ServerInterface::callServer("writeSensorMapping", {{QStringLiteral("sensorID"), sensorId},
                                                       {QStringLiteral("rawID"), rawId},
                                                       {QStringLiteral("mapID"), mapId != 0 ? QVariant(mapId)
                                                                                           : QVariant::fromValue(nullptr)}});
    // Back to "Linear Channel only", so corrections go to the raw input itself.
    if (mapId == 0) {
        m_correctionRawId = rawId;
    } else if (m_dataId != 0) {
        // Releases the channel and refreshes the page.
        m_channel->setCurrentIndex(0);
        // Setting index 0 has already run changeDataID, which ends in refreshOffsets, so a second
        // refresh is skipped.
        return;
    }
    refreshOffsets(sensorId);
}

void LinearCalibration::changeDataID(int index)
{
    // The old value's sensor and channel are cleared before the new ones are written, so one input
    // does not stay assigned to two values. For example, a switch from channel 1 to channel 3
    // clears value 250 and writes to 252; item 0 only clears.
    const int previous = m_dataId;
    m_dataId = m_channel->itemData(index).toInt();
    const int sensorId = m_sensor->sensorId();
    if (previous != 0) {
        ServerInterface::writeConfigSetting(ValueConfig::configId(previous), "sensor", QVariant());
        ServerInterface::writeConfigSetting(ValueConfig::configId(previous), "channel", QVariant());
    }
    if (index > 0) {
        ServerInterface::writeConfigSetting(ValueConfig::configId(m_dataId), "sensor", sensorId);
        ServerInterface::writeConfigSetting(ValueConfig::configId(m_dataId), "channel", inputNumber());
    }
    qDebug() << "setting linear channel for: dataid" << m_dataId << "sensor" << sensorId << "channel" << inputRawId();
    // Reloads the name and unit of the newly assigned value.
    refreshOffsets(sensorId);
}

void LinearCalibration::openCalibration()
{
    // The table page gets the raw input id rather than m_correctionRawId, and a name such as the
    // sensor text followed by " - Input 1".
    openPointTablePage(QStringLiteral("calibration/PointTableLinear.qml"),
                       {{QStringLiteral("rawID"), inputRawId()},
                        {QStringLiteral("dataID"), m_dataId},
                        {QStringLiteral("sensorID"), m_sensor->sensorId()},
                        {QStringLiteral("sensorName"),
                         m_sensor->currentText() + QStringLiteral(" - ") + m_input->currentText()}});
}
