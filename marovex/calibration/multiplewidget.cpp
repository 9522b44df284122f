/*
 * Provides the installation panel for three boatspeed sensors. The constructor takes the 3D and
 * GPS flags from the passed config and builds, for each sensor, a choice, a factor editor and a
 * GPS box, plus the limit and range editors. refreshFactors then reads the boatspeed configuration
 * from the server to fill them. Every edit writes one setting under ConfigId. Limits, ranges and
 * factors are written only when their values were read, so unread defaults never overwrite stored
 * settings. Checking a sensor's GPS box hides its choice and factor.
 */
#include "multiplewidget.h"

#include "boatspeedsettings.h"
#include "menumanager.h"
#include "sensorconfigcombobox2.h"
#include "serverinterface.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

using namespace BoatspeedSettings;

namespace {

// Both tables are indexed by sensor number 0 to 2 and hold keys of the boatspeed configuration.
const char *const GpsKeys[3] = {"GPS1_Overwrite", "GPS2_Overwrite", "GPS3_Overwrite"};
const char *const SensorKeys[3] = {"sensor1", "sensor2", "sensor3"};

// Limits accept up to 50 kn and averaging ranges up to 2 kn, in steps of 0.1 with two decimals.
QDoubleSpinBox *knotsEditor(QWidget *parent, const QString &name, double maximum)
{
    auto *editor = new QDoubleSpinBox(parent);
    editor->setObjectName(name);
    editor->setRange(0.0, maximum);
    editor->setSingleStep(0.1);
    editor->setDecimals(2);
    writeWhenTypingEnds(editor);
    return editor;
}

} // namespace

MultipleWidget::MultipleWidget(const QVariantMap &config, rawDataClient *, QWidget *parent)
    : QWidget(parent)
{
    QVector<QLabel *> headings;
    for (int n = 0; n < 3; ++n) {
        headings << new QLabel(QStringLiteral("Sensor %1").arg(n + 1), this);
        m_factorLabels << new QLabel(QStringLiteral("Sensor %1 Factor").arg(n + 1), this);
        m_factors << makeFactorEditor(this, QStringLiteral("factor%1").arg(n + 1));
    }
    // Only the 3D and GPS flags come from the passed config; limits, ranges, sensor ids and
    // factors are read by refreshFactors.
    const bool enabled3D = config.value(QStringLiteral("3d_calibration"), false).toBool();
    bool gps[3];
    for (int n = 0; n < 3; ++n)
        gps[n] = config.value(QLatin1String(GpsKeys[n]), false).toBool();

    m_limit1 = knotsEditor(this, QStringLiteral("limit1"), 50.0);
    m_limit2 = knotsEditor(this, QStringLiteral("limit2"), 50.0);
    m_range1 = knotsEditor(this, QStringLiteral("range1"), 2.0);
    m_range2 = knotsEditor(this, QStringLiteral("range2"), 2.0);
    const QStringList rowTexts = {QStringLiteral("Limit 1-2"), QStringLiteral("Limit 2-3"),
                                  QStringLiteral("Averaging Range 1"), QStringLiteral("Averaging Range 2")};
    auto *help = new QLabel(
        QStringLiteral("For calibration runs, select Single sensor and perform calibration for all sensors."), this);
    help->setWordWrap(true);
    initImages();
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setPixmap(QPixmap(QStringLiteral(":multisensor")).scaledToHeight(140, Qt::SmoothTransformation));

    m_correction = new QPushButton(QStringLiteral("3D Correction"), this);
    m_correction->setObjectName(QStringLiteral("correction3D"));
    connect(m_correction, &QPushButton::clicked, this, &MultipleWidget::HCorr);
    m_enable3D = new QCheckBox(QStringLiteral("Enable 3D Correction"), this);
    m_enable3D->setObjectName(QStringLiteral("enable3D"));
    m_enable3D->setChecked(enabled3D);
    connect(m_enable3D, &QCheckBox::toggled, this, &MultipleWidget::toggle3D);

    // The toggled signal carries only a bool, so this table maps each sensor n to its own slot,
    // which passes n on to toggleGPS.
    void (MultipleWidget::*const toggles[3])(bool)
        = {&MultipleWidget::toggleGPS1, &MultipleWidget::toggleGPS2, &MultipleWidget::toggleGPS3};
    for (int n = 0; n < 3; ++n) {
        auto *box = new QCheckBox(QStringLiteral("Use GPS Speed"), this);
        box->setObjectName(QStringLiteral("gps%1").arg(n + 1));
        box->setChecked(gps[n]);
        connect(box, &QCheckBox::toggled, this, toggles[n]);
        m_gps << box;
    }
    for (int n = 0; n < 3; ++n) {
        // Each choice is bound to ConfigId and its own sensorN key. Any change calls
        // refreshFactors, which rereads all three sensors, not just the changed one.
        auto *choice = new SensorConfigComboBox2(ConfigId, QLatin1String(SensorKeys[n]), this);
        choice->setObjectName(QLatin1String(SensorKeys[n]));
        connect(choice, &SensorConfigComboBox2::sensorChanged, this, &MultipleWidget::refreshFactors);
        m_sensors << choice;
    }
    // This runs before the valueChanged connections below, so filling the editors writes nothing
    // back to the server.
    refreshFactors();
    // A sensor replaced by GPS speed starts with its choice, label and factor hidden.
    for (int n = 0; n < 3; ++n) {
        m_sensors[n]->setVisible(!gps[n]);
        m_factorLabels[n]->setVisible(!gps[n]);
        m_factors[n]->setVisible(!gps[n]);
    }

    void (MultipleWidget::*const factorSlots[3])(double)
        = {&MultipleWidget::updateFactor1, &MultipleWidget::updateFactor2, &MultipleWidget::updateFactor3};
    for (int n = 0; n < 3; ++n)
        connect(m_factors[n], qOverload<double>(&QDoubleSpinBox::valueChanged), this, factorSlots[n]);
    // Each limit has its own slot because each one clamps against the other.
    connect(m_limit1, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &MultipleWidget::updateLimit1);
    connect(m_limit2, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &MultipleWidget::updateLimit2);
    connect(m_range1, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &MultipleWidget::updateRange1);
    connect(m_range2, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &MultipleWidget::updateRange2);

    auto *grid = new QGridLayout(this);
    for (int n = 0; n < 3; ++n) {
        grid->addWidget(headings[n], 0, n);
        grid->addWidget(m_sensors[n], 1, n);
        grid->addWidget(m_factorLabels[n], 3, n);
        grid->addWidget(m_factors[n], 5, n);
        grid->addWidget(m_gps[n], 6, n);
    }
    grid->setRowMinimumHeight(2, 10);
    const QVector<QDoubleSpinBox *> rowEditors = {m_limit1, m_limit2, m_range1, m_range2};
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(new QLabel(rowTexts[row], this), 7 + row, 0);
        grid->addWidget(rowEditors[row], 7 + row, 1);
        grid->addWidget(new QLabel(QStringLiteral("kn"), this), 7 + row, 2);
    }
    grid->addWidget(m_enable3D, 11, 0);
    grid->addWidget(m_correction, 11, 1);
    grid->setRowMinimumHeight(12, 5);
    grid->addWidget(help, 13, 0, 2, 1);
    grid->addWidget(picture, 13, 1, 2, 2);
}

void MultipleWidget::updateFactor1(double value)
{
    updateFactor(0, value);
}

void MultipleWidget::updateFactor2(double value)
{
    updateFactor(1, value);
}

void MultipleWidget::updateFactor3(double value)
{
    updateFactor(2, value);
}

void MultipleWidget::updateFactor(int n, double value)
{
    // A factor is written only if this sensor's factor was read in the last refresh. The id comes
    // from the choice's current sensor.
    if (m_factorRead[n])
        writeFactor(m_sensors[n]->sensorId(), value);
}

void MultipleWidget::writeLimit(QDoubleSpinBox *editor, const char *key, double value)
{
    if (!m_configRead)
        return;
    // The value written is the clamped one, so the editor is set to it afterwards.
    ServerInterface::writeConfigSetting(ConfigId, key, value);
    // The editor shows what the server now holds, not the value typed.
    showValue(editor, value, true);
}

void MultipleWidget::updateLimit1(double value)
{
    // Limit 1 cannot exceed limit 2. With limit 2 at 12, typing 15 writes and shows 12.
    writeLimit(m_limit1, "limit1", std::min(value, m_limit2->value()));
}

void MultipleWidget::updateLimit2(double value)
{
    // Limit 2 cannot fall below limit 1. With limit 1 at 8, typing 5 writes and shows 8.
    writeLimit(m_limit2, "limit2", std::max(value, m_limit1->value()));
}

void MultipleWidget::updateRange1(double value)
{
    // Ranges are written unclamped, and only once the configuration was read.
    if (m_configRead)
        ServerInterface::writeConfigSetting(ConfigId, "range1", value);
}

void MultipleWidget::updateRange2(double value)
{
    if (m_configRead)
        ServerInterface::writeConfigSetting(ConfigId, "range2", value);
}

void MultipleWidget::HCorr()
{
    MenuManager::instance()->pushPage(QStringLiteral("calibration/BS3DCalib.qml"));
}

void MultipleWidget::toggle3D(bool enabled)
{
    // The 3D flag is written on every toggle, whether or not the configuration was read.
    ServerInterface::writeConfigSetting(ConfigId, "3d_calibration", enabled);
}

void MultipleWidget::toggleGPS1(bool enabled)
{
    toggleGPS(0, enabled);
}

void MultipleWidget::toggleGPS2(bool enabled)
{
    toggleGPS(1, enabled);
}

void MultipleWidget::toggleGPS3(bool enabled)
{
    toggleGPS(2, enabled);
}

void MultipleWidget::toggleGPS(int n, bool enabled)
{
    // While GPS speed is used, the sensor's choice, label and factor are hidden; unchecking the
    // box shows them again.
    ServerInterface::writeConfigSetting(ConfigId, GpsKeys[n], enabled);
    m_sensors[n]->setVisible(!enabled);
    m_factorLabels[n]->setVisible(!enabled);
    m_factors[n]->setVisible(!enabled);
}

void MultipleWidget::refreshFactors()
{
    const QVariantMap config = readConfig(&m_configRead);
    const QVector<QDoubleSpinBox *> editors = {m_limit1, m_limit2, m_range1, m_range2};
    const char *const keys[4] = {"limit1", "limit2", "range1", "range2"};
    for (int i = 0; i < 4; ++i) {
        // Unread editors show the not-read marker instead of a zero that could later be written
        // back.
        if (m_configRead)
            showValue(editors[i], config.value(QLatin1String(keys[i]), 0.0).toDouble(), true);
        else
            showNotRead(editors[i]);
    }
    if (!m_configRead)
        qWarning() << "MultipleWidget: boatspeed configuration not read from the server";
    for (int n = 0; n < 3; ++n) {
        // A missing sensor key gives id 0.
        m_sensorIds[n] = config.value(QLatin1String(SensorKeys[n]), 0).toInt();
        if (m_configRead) {
            // showFactor's result gates updateFactor per sensor: if only sensor 2's factor fails
            // to read, only updateFactor2 stops writing.
            m_factorRead[n] = showFactor(m_factors[n], m_sensorIds[n], "MultipleWidget");
        } else {
            m_factorRead[n] = false;
            showNotRead(m_factors[n]);
        }
    }
}
