/*
 * Edits the attitude sensor's heel and trim offsets, configuration 7's azimuth and gyro delay, and
 * shows live attitude values. The sensor box drives refreshOffsets, which reloads heel and trim
 * from the chosen sensor's corrections of raw ids 22 and 23, and azimuth and delay from
 * configuration 7. Each editor's valueChanged writes straight back: heel and trim as a correction
 * with gain 1 and the edited offset, azimuth and delay as configuration 7 settings. The rate gyro
 * and delay rows are placed only when the server supports "motion-compensation". "Use Heading
 * Offset" copies the heading sensor's offset into the azimuth editor, which in turn writes it.
 */
#include "attitudecalibration.h"

#include "globalstate.h"
#include "livelines.h"
#include "pagereads.h"
#include "sensorconfigcombobox2.h"
#include "serverinterface.h"
#include "smalldataclient.h"

#include <QDebug>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>

namespace {

// Configuration ids go to PageReads::config and writeConfigSetting. Raw ids go to correctionOffset
// and writeSensorCorrection.
const int AttitudeConfig = 7;
const int HeadingConfig = 10;
const int RateGyroConfig = 16;
const int HeelRaw = 22;
const int TrimRaw = 23;
const int HeadingRaw = 17;

// The first field of each line is the id that m_live->label() is asked for in the layout below. An
// id changed here must change there too.
const QVector<LiveLines::Line> liveValues = {
    {139, 3, "Heel", 1},
    {140, 3, "Trim fore/aft", 1},
    {102, 28, "Turn rate", 1},
    {1370, 28, "Roll Rate", 1},
    {1371, 28, "Pitch Rate", 1},
};

const char *helpText
    = "Use Azimuth Adjust if your attitude sensor is not aligned head to bow. Adjustment is necessary in this "
      "case to get independend heel and trim fore/aft values. If not adjusted, both heel and trim values will "
      "change even if only one of this values change in reality. If you use a combined heading and attitude "
      "sensor, it may be best to use the offset for the heading sensor as attitude azimuth offset as well.";

} // namespace

AttitudeCalibration::AttitudeCalibration(QWidget *parent)
    : QWidget(parent)
    , m_heel(PageReads::newDoubleSpinBox(this, -180, 180, 0.1, 1, "heel"))
    , m_trim(PageReads::newDoubleSpinBox(this, -180, 180, 0.1, 1, "trim"))
    , m_azimuth(PageReads::newDoubleSpinBox(this, -180, 180, 0.1, 1, "azimuth"))
    , m_delay(new QSpinBox(this))
    , m_useHeading(new QPushButton(QStringLiteral("Use Heading Offset"), this))
    , m_azimuthNote(new QLabel(this))
{
    auto *sensorLabel = new QLabel(QStringLiteral("Attitude Sensor"), this);
    auto *gyroLabel = new QLabel(QStringLiteral("Rate Gyro Sensor"), this);
    auto *delayLabel = new QLabel(QStringLiteral("Delay for Motion Correction"), this);
    auto *cyclesLabel = new QLabel(QStringLiteral("cycles"), this);
    auto *help = new QLabel(QString::fromLatin1(helpText), this);
    help->setWordWrap(true);
    QFont helpFont = help->font();
    helpFont.setPixelSize(14);
    help->setFont(helpFont);
    m_azimuthNote->setObjectName(QStringLiteral("azimuthNote"));
    m_azimuthNote->setWordWrap(true);
    m_useHeading->setObjectName(QStringLiteral("useHeadingOffset"));
    connect(m_useHeading, &QPushButton::clicked, this, &AttitudeCalibration::AzimuthClicked);
    m_delay->setObjectName(QStringLiteral("delay"));
    m_delay->setRange(0, 25);
    m_delay->setSingleStep(1);
    PageReads::writeWhenTypingEnds(m_delay);

    m_sensor = new SensorConfigComboBox2(AttitudeConfig, QStringLiteral("sensor"), this);
    m_sensor->setObjectName(QStringLiteral("sensor"));
    // The connection covers later sensor changes. The direct call fills the editors once for the
    // sensor shown at start.
    connect(m_sensor, &SensorConfigComboBox2::sensorChanged, this, &AttitudeCalibration::refreshOffsets);
    refreshOffsets(m_sensor->sensorId());

    // The gyro box is created even without motion compensation, because it is returned by gyro()
    // and only hidden below.
    m_gyro = new SensorConfigComboBox2(RateGyroConfig, QStringLiteral("sensor"), this);
    m_gyro->setObjectName(QStringLiteral("gyro"));

    // These are connected after the first refreshOffsets, so filling the editors at start cannot
    // reach the write slots.
    connect(m_delay, qOverload<int>(&QSpinBox::valueChanged), this, &AttitudeCalibration::updateDelay);
    connect(m_heel, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &AttitudeCalibration::updateHeeling);
    connect(m_trim, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &AttitudeCalibration::updateTrim);
    connect(m_azimuth, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &AttitudeCalibration::writeAzimuth);

    m_live = new LiveLines(this, liveValues);
    connect(m_live->client(), &smallDataClient::ServerValue, this, &AttitudeCalibration::readData);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->addWidget(sensorLabel, 0, 0);
    grid->addWidget(m_sensor, 1, 0, 1, 2);
    grid->setRowMinimumHeight(2, 15);
    grid->addWidget(new QLabel(QStringLiteral("Heel Offset"), this), 3, 0);
    grid->addWidget(m_heel, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("°"), this), 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("Trim Fore/Aft Offset"), this), 4, 0);
    grid->addWidget(m_trim, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("°"), this), 4, 2);
    grid->addWidget(new QLabel(QStringLiteral("Azimuth Offset"), this), 5, 0);
    grid->addWidget(m_azimuth, 5, 1);
    grid->addWidget(m_useHeading, 5, 2);
    grid->addWidget(m_azimuthNote, 6, 0, 1, 4);
    grid->setRowMinimumHeight(6, 10);
    grid->addWidget(help, 7, 0, 1, 4);
    // The feature is checked once, at construction. The gyro and delay widgets still exist and the
    // delay is still refreshed, only hidden.
    if (GlobalState::instance()->supportsFeature(QStringLiteral("motion-compensation"))) {
        grid->setRowMinimumHeight(8, 30);
        grid->addWidget(gyroLabel, 9, 0);
        grid->addWidget(m_gyro, 10, 0, 1, 2);
        grid->setRowMinimumHeight(11, 15);
        grid->addWidget(delayLabel, 12, 0);
        grid->addWidget(m_delay, 12, 1);
        grid->addWidget(cyclesLabel, 12, 2);
    } else {
        for (QWidget *widget : {static_cast<QWidget *>(gyroLabel), static_cast<QWidget *>(m_gyro),
                                static_cast<QWidget *>(delayLabel), static_cast<QWidget *>(m_delay),
                                static_cast<QWidget *>(cyclesLabel)})
            widget->hide();
    }
    grid->setRowMinimumHeight(13, 20);
    // Each label is looked up by its data id from liveValues: heel and roll rate, trim and pitch
    // rate, then turn rate.
    grid->addWidget(m_live->label(139), 14, 0);
    grid->addWidget(m_live->label(1370), 14, 1);
    grid->addWidget(m_live->label(140), 15, 0);
    grid->addWidget(m_live->label(1371), 15, 1);
    grid->addWidget(m_live->label(102), 16, 0);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 17, 0, 1, 3);
    grid->setColumnMinimumWidth(2, 10);
}

void AttitudeCalibration::readData(Response res)
{
    m_live->show(res);
}

// One read flag is reused, so each showSetting gets the result of the read just before it. Heel
// and trim also pass sensor > 0, because they belong to the chosen sensor. Azimuth and delay
// belong to configuration 7 and do not.
void AttitudeCalibration::refreshOffsets(int sensor)
{
    bool read = false;
    const double heel = PageReads::correctionOffset(sensor, HeelRaw, &read);
    PageReads::showSetting(m_heel, read, PageReads::wrapAngle(heel), sensor > 0);
    const double trim = PageReads::correctionOffset(sensor, TrimRaw, &read);
    PageReads::showSetting(m_trim, read, PageReads::wrapAngle(trim), sensor > 0);
    // Azimuth and delay come from the same configuration read and share its flag.
    const QVariantMap settings = PageReads::config(AttitudeConfig, &read);
    PageReads::showSetting(m_azimuth, read,
                           PageReads::wrapAngle(settings.value(QStringLiteral("azimuth")).toDouble()));
    // A stored 3.7 shows 3: truncated, not rounded.
    PageReads::showSetting(m_delay, read, int(settings.value(QStringLiteral("gyro_delay")).toDouble()));
    // The button depends on configuration 7 having been read, since pressing it changes the
    // azimuth editor, which writes into that configuration.
    m_useHeading->setEnabled(read);
    // Clears an explanation left from an earlier press, which would no longer match the refreshed
    // values.
    m_azimuthNote->clear();
}

// Writes for the sensor chosen now, with gain 1.0 and the edited value as the offset.
void AttitudeCalibration::updateHeeling(double value)
{
    ServerInterface::writeSensorCorrection(m_sensor->sensorId(), HeelRaw, 1.0, value);
}

void AttitudeCalibration::updateTrim(double value)
{
    ServerInterface::writeSensorCorrection(m_sensor->sensorId(), TrimRaw, 1.0, value);
}

// Written as whole cycles, 0 to 25 by the editor's range.
void AttitudeCalibration::updateDelay(int value)
{
    ServerInterface::writeConfigSetting(AttitudeConfig, "gyro_delay", value);
}

void AttitudeCalibration::writeAzimuth(double value)
{
    ServerInterface::writeConfigSetting(AttitudeConfig, "azimuth", value);
}

// Three checks, in order: configuration 10 was read, a heading sensor is chosen, and its offset of
// raw id 17 was read. The first that fails sets the reason, and the azimuth is not touched.
void AttitudeCalibration::AzimuthClicked()
{
    // Without a heading offset to copy, the azimuth stays as it is: a 0 in
    // its place would replace a real azimuth.
    bool read = false;
    // A missing "sensor" key gives toInt() == 0, so it is treated as no heading sensor chosen.
    const int heading = PageReads::config(HeadingConfig, &read).value(QStringLiteral("sensor")).toInt();
    QString why;
    double offset = 0.0;
    if (!read)
        why = QStringLiteral("The heading sensor was not read from the server; the azimuth is left unchanged.");
    else if (heading < 1)
        why = QStringLiteral("No heading sensor is chosen; the azimuth is left unchanged.");
    else {
        offset = PageReads::correctionOffset(heading, HeadingRaw, &read);
        if (!read)
            why = QStringLiteral("The heading offset was not read from the server; the azimuth is left unchanged.");
    }
    // Set even when empty, so that a successful press clears an earlier reason.
    m_azimuthNote->setText(why);
    if (!why.isEmpty()) {
        qWarning().noquote() << "AttitudeCalibration:" << why;
        return;
    }
    // setValue emits valueChanged only when the value changes. Only then does writeAzimuth store
    // it in configuration 7.
    m_azimuth->setValue(PageReads::wrapAngle(offset));
}
