/*
 * Builds one sensor-correction panel in a single tab, with a sensor choice, offset and gain
 * editors, and up to three reading lines. Choosing a sensor runs refreshcb, which reads that
 * sensor's correction, enables the editors only when the read succeeded, and points the raw-data
 * reader at the sensor. Each raw value then shows raw and corrected in every used unit. An entry
 * in either editor writes gain and offset together. For a value id without a definition the
 * constructor stops early, so the reader and sensor choice stay null and refreshcb and
 * updateLinear do nothing.
 */
#include "configsensorwidget.h"

#include "configdoublespinbox2.h"
#include "dataid.h"
#include "rawdataclient.h"
#include "rawdatareader.h"
#include "sensorconfigcombobox2.h"
#include "sensorcorrection.h"
#include "serverinterface.h"
#include "unit.h"

#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

namespace {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QString reading(double value, int unit)
{
    // Converts into the display unit, then formats with two decimals and the unit's name.
    return QString::number(convertUnit(value, std::uint8_t(unit)), 'f', 2) + QLatin1Char(' ')
        + QString::fromLatin1(Unit(unit).name());
}

} // namespace

configSensorWidget::configSensorWidget(int valueId, int rawID, QWidget *parent, rawDataClient *client,
                                       QString title, int unit1, int unit2, int unit3)
    : QWidget(parent)
    , m_valueId(valueId)
    , m_rawID(rawID)
    , m_units {unit1, unit2, unit3}
    , m_tabs(new QTabWidget(this))
{
    auto *box = new QGroupBox(m_tabs);
    m_offset = new ConfigDoubleSpinBox2(QStringLiteral("Offset"), box);
    m_offset->setRange(-100.0, 100.0);
    m_offset->setSingleStep(0.1);
    // Stays disabled until refreshcb finds a chosen sensor whose correction was read.
    m_offset->setEnabled(false);
    m_gain = new ConfigDoubleSpinBox2(QStringLiteral("Gain"), box);
    m_gain->setRange(-50.0, 50.0);
    m_gain->setSingleStep(0.01);
    m_gain->setEnabled(false);
    QLabel *offsetCaption = caption(QStringLiteral("Offset"), box);
    QLabel *gainCaption = caption(QStringLiteral("Gain"), box);
    QLabel *sensorCaption = caption(QStringLiteral("Sensor"), box);
    for (QLabel *&line : m_lines) {
        line = new QLabel(box);
        line->setTextFormat(Qt::PlainText);
    }

    // The box is hidden and never added as a tab, so the tab widget stays empty.
    if (!DataID::isValidId(valueId)) {
        qDebug() << "configSensorWidget: no definition of the value" << valueId;
        box->hide();
        return;
    }

    m_reader = new rawDataReader(client);
    m_sensor = new SensorConfigComboBox2(DataID(valueId).configID(), QStringLiteral("sensor"), box);
    connect(m_sensor, &SensorConfigComboBox2::sensorChanged, this, &configSensorWidget::refreshcb);
    refreshcb(m_sensor->sensorId());
    // A disabled sensor choice leaves the first line blank instead of its hint.
    if (!m_sensor->isEnabled())
        m_lines[0]->clear();
    // Typed values are written once, when the typing ends; steps at once.
    connect(m_offset, &ConfigDoubleSpinBox2::valueEntered, this, &configSensorWidget::updateLinear);
    connect(m_gain, &ConfigDoubleSpinBox2::valueEntered, this, &configSensorWidget::updateLinear);

    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(10);
    grid->setColumnMinimumWidth(4, 50);
    grid->addWidget(sensorCaption, 0, 0);
    grid->addWidget(m_sensor, 0, 1, 1, 3);
    grid->addWidget(offsetCaption, 1, 0);
    grid->addWidget(m_offset, 1, 1);
    grid->addWidget(gainCaption, 1, 2);
    grid->addWidget(m_gain, 1, 3);
    for (int i = 0; i < 3; ++i) {
        // A unit of 0 marks an unused line; used lines fill rows 3 to 5, leaving row 2 empty.
        if (m_units[i] != 0)
            grid->addWidget(m_lines[i], 3 + i, 0, 1, 4);
        else
            m_lines[i]->hide();
    }
    m_tabs->addTab(box, title);
    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_tabs, 0, 0);
}

void configSensorWidget::refreshcb(int sensor)
{
    if (!m_reader)
        return;
    // Disconnected before the source switches, so readings of the old sensor stop reaching the
    // lines.
    disconnect(m_reader, qOverload<double>(&rawDataReader::newValue), this,
               &configSensorWidget::newValueReceived);
    for (QLabel *line : m_lines)
        line->clear();

    // A failed read is told from an answer, so that its presets (gain 1,
    // offset 0) are never written over the stored correction.
    double k = 1.0;
    double d = 0.0;
    m_correctionRead = readSensorCorrection(sensor, m_rawID, &k, &d);
    m_offset->setValue(d);
    m_gain->setValue(k);
    // A sensor of 0 or less means none is chosen.
    const bool editable = sensor > 0 && m_correctionRead;
    m_offset->setEnabled(editable);
    m_gain->setEnabled(editable);

    if (sensor <= 0) {
        m_reader->setSource(0, -1);
        m_lines[0]->setText(QStringLiteral("(choose sensor)"));
        return;
    }
    if (!m_correctionRead) {
        qWarning() << "configSensorWidget: correction of sensor" << sensor << "raw id" << m_rawID
                   << "not read";
        m_reader->setSource(0, -1);
        m_lines[0]->setText(QStringLiteral("(correction not read)"));
        return;
    }
    m_reader->setSource(sensor, m_rawID);
    // UniqueConnection keeps repeated calls from doubling the updates.
    connect(m_reader, qOverload<double>(&rawDataReader::newValue), this,
            &configSensorWidget::newValueReceived, Qt::UniqueConnection);
}

void configSensorWidget::updateLinear(QString, QString)
{
    if (!m_sensor || !m_correctionRead)
        return;
    // Both values are sent whichever editor changed, so the server gets a whole correction, such
    // as gain 1.02 with offset 0.10.
    ServerInterface::writeSensorCorrection(m_sensor->sensorId(), m_rawID, m_gain->value(), m_offset->value());
}

void configSensorWidget::newValueReceived(double val)
{
    // Uses the editors' current values, so a typed value that is not yet written already shows:
    // raw 5.00 with gain 1.02 and offset 0.10 reads 5.20.
    const double corrected = val * m_gain->value() + m_offset->value();
    for (int i = 0; i < 3; ++i) {
        if (m_units[i] == 0)
            continue;
        m_lines[i]->setText(QStringLiteral("Raw: ") + reading(val, m_units[i])
                            + QStringLiteral("   with correction: ") + reading(corrected, m_units[i]));
    }
}
