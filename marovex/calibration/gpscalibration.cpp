/*
 * Builds the GPS page from configuration 4, which is read once at construction. A stored mode 1 is
 * first rewritten. Then come the sensor choice, the time zone offset, the SOG/COG-in-box switch
 * with its threshold, and ten live lines. Each editor writes its key as soon as its value changes.
 * Replies from the live client reach readData and are passed to LiveLines::show.
 */
#include "gpscalibration.h"

#include "livelines.h"
#include "pagereads.h"
#include "sensorconfigcombobox2.h"
#include "serverinterface.h"
#include "smalldataclient.h"

#include <QCheckBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

#include <cmath>

namespace {

const int GpsConfig = 4;

const QVector<LiveLines::Line> liveValues = {
    {123, 29, "GPS Status", 0},
    {119, 13, "GPS Latitude", 0},
    {120, 16, "GPS Longitude", 0},
    {121, 30, "Time UTC", 0},
    {122, 30, "Time Local", 0},
    {124, 47, "Date UTC", 0},
    {142, 3, "Magnetic Variation", 2},
    {105, 3, "Course Over Ground (COG)", 1},
    {1334, 3, "Course Over Ground - Magnetic", 1},
    {104, 12, "Speed over Ground (SOG)", 2},
};

} // namespace

GPSCalibration::GPSCalibration(QWidget *parent)
    : QWidget(parent)
{
    bool read = false;
    // read tells each showSetting call whether the values below came from the stored
    // configuration. A missing key gives false or 0.
    const QVariantMap settings = PageReads::config(GpsConfig, &read);
    const bool manCog = settings.value(QStringLiteral("man_cog")).toBool();
    const double manTh = settings.value(QStringLiteral("man_th")).toDouble();
    // tz_offset is stored in seconds and shown in hours: 19800 becomes 5.5.
    const double tz = settings.value(QStringLiteral("tz_offset")).toDouble() / 3600.0;

    auto *sensorLabel = new QLabel(QStringLiteral("GPS Sensor"), this);

    // A stored mode 1 becomes mode 0 with its primary GPS as the sensor. A
    // mode 1 without a primary GPS is left alone: converting it would clear
    // the chosen sensor.
    if (settings.value(QStringLiteral("mode")).toInt() == 1) {
        const int primary = settings.value(QStringLiteral("primary")).toInt();
        if (primary > 0) {
            ServerInterface::writeConfigSetting(GpsConfig, "mode", 0);
            ServerInterface::writeConfigSetting(GpsConfig, "sensor", primary);
        } else {
            qWarning() << "GPSCalibration: mode 1 without a primary GPS is not converted";
        }
    }

    // The choice box is built only after the mode conversion above has been written.
    m_sensor = new SensorConfigComboBox2(GpsConfig, QStringLiteral("sensor"), this);
    m_sensor->setObjectName(QStringLiteral("sensor"));

    // The range is -12 to +14 hours, in half-hour steps, with one decimal.
    m_timeZone = PageReads::newDoubleSpinBox(this, -12, 14, 0.5, 1, "timeZone");
    m_timeZone->setSuffix(QStringLiteral("h"));
    PageReads::showSetting(m_timeZone, read, tz);
    m_timeZone->setMinimumWidth(160);
    // Connected after showSetting, so showing the stored offset does not write it straight back.
    connect(m_timeZone, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &GPSCalibration::changeTzOffset);

    m_live = new LiveLines(this, liveValues);
    connect(m_live->client(), &smallDataClient::ServerValue, this, &GPSCalibration::readData);

    m_manCog = new QCheckBox(QStringLiteral("Calculate SOG and COG inside Veltora"), this);
    m_manCog->setObjectName(QStringLiteral("manCog"));
    PageReads::showSetting(m_manCog, read, manCog);
    connect(m_manCog, &QCheckBox::toggled, this, &GPSCalibration::toggleManCog);

    m_manThLabel = new QLabel(QStringLiteral("Position change for SOG and COG calc [minutes]"), this);
    // The range is 0 to 0.01 minutes, in steps of 0.0001, with four decimals.
    m_manTh = PageReads::newDoubleSpinBox(this, 0, 0.01, 0.0001, 4, "manTh");
    PageReads::showSetting(m_manTh, read, manTh);
    // The threshold and its caption start visible only when the stored man_cog is on. toggleManCog
    // keeps them in step afterwards.
    m_manTh->setVisible(m_manCog->isChecked());
    m_manThLabel->setVisible(m_manCog->isChecked());
    connect(m_manTh, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &GPSCalibration::changeManTH);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->addWidget(sensorLabel, 0, 0);
    grid->addWidget(m_sensor, 1, 0);
    grid->setRowMinimumHeight(2, 30);
    auto *zone = new QHBoxLayout;
    zone->addWidget(new QLabel(QStringLiteral("Local timezone offset"), this));
    zone->addStretch(1);
    zone->addWidget(m_timeZone);
    zone->addStretch(4);
    grid->addLayout(zone, 3, 0, 1, 2);
    grid->setRowMinimumHeight(5, 20);
    grid->addWidget(m_manCog, 6, 0);
    grid->addWidget(m_manThLabel, 7, 0);
    grid->addWidget(m_manTh, 7, 1);
    grid->setRowMinimumHeight(8, 20);
    // The live labels take rows 10 to 19, in liveValues order. The spacer then lands on row 20.
    int row = 10;
    for (const LiveLines::Line &line : liveValues)
        grid->addWidget(m_live->label(line.dataId), row++, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), row, 0, 1, 2);
}

void GPSCalibration::readData(Response res)
{
    m_live->show(res);
}

// The setting is written first, then the threshold row is shown or hidden to match.
void GPSCalibration::toggleManCog(bool mode)
{
    ServerInterface::writeConfigSetting(GpsConfig, "man_cog", mode);
    m_manTh->setVisible(mode);
    m_manThLabel->setVisible(mode);
}

void GPSCalibration::changeManTH(double TH)
{
    ServerInterface::writeConfigSetting(GpsConfig, "man_th", TH);
}

// This is the inverse of the constructor's conversion: -3.5 h is written as -12600 s.
void GPSCalibration::changeTzOffset(double offset)
{
    // Whole seconds: 1.1 h is 3960 s, not 3960.0000000000005.
    ServerInterface::writeConfigSetting(GpsConfig, "tz_offset", double(std::llround(offset * 3600.0)));
}
