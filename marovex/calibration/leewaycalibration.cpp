/*
 * Builds the leeway page and keeps it in step with configuration 11 on the server: the sensor
 * choice, the COG checkbox and the leeway factor are each written back as soon as the user changes
 * them. refreshMode decides from the sensor id and the checkbox which controls are visible and
 * what the info line says, and it runs again whenever either of them changes. Live values come in
 * through the LiveLines client and are handed back to LiveLines for display.
 */
#include "leewaycalibration.h"

#include "livelines.h"
#include "pagereads.h"
#include "sensorconfigcombobox2.h"
#include "serverinterface.h"
#include "smalldataclient.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>

namespace {

// Server configuration that holds this page's "sensor", "use_cog" and "factor" settings.
const int LeewayConfig = 11;
const double MinFactor = 1.0;
const double MaxFactor = 40.0;
// The range of the factor spin box; StandardFactor replaces a stored factor that is missing or not
// positive, and the hint text names it.
const double StandardFactor = 12.0;

// The live lines, shown in this order below the info line.
const QVector<LiveLines::Line> liveValues = {
    {103, 12, "Boatspeed Water", 2},
    {139, 3, "Heel", 2},
    {137, 3, "Leeway", 2},
};

} // namespace

LeewayCalibration::LeewayCalibration(QWidget *parent)
    : QWidget(parent)
{
    auto *sourceLabel = new QLabel(QStringLiteral("Source of Leeway "), this);
    m_factorLabel = new QLabel(QStringLiteral("Leeway Factor "), this);
    m_calculatedLabel = new QLabel(QStringLiteral("The Leeway is calculated as "), this);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("info"));
    m_useCog = new QCheckBox(QStringLiteral("Use difference between COG and Heading"), this);
    m_useCog->setObjectName(QStringLiteral("useCog"));

    // Set by PageReads::config to tell whether the configuration could be read, and passed to
    // showSetting along with the stored value.
    bool read = false;
    const QVariantMap settings = PageReads::config(LeewayConfig, &read);
    PageReads::showSetting(m_useCog, read, settings.value(QStringLiteral("use_cog")).toBool());
    // Connected only after the stored value is shown, so showing it does not write it back to the
    // server.
    connect(m_useCog, &QCheckBox::toggled, this, &LeewayCalibration::toggleUseCOG);

    m_factor = PageReads::newDoubleSpinBox(this, MinFactor, MaxFactor, 0.5, 2, "factor");
    // getLeewayFactor also sets m_factorRead, so it must run before showSetting reads that flag on
    // the next line.
    const double factor = getLeewayFactor();
    PageReads::showSetting(m_factor, m_factorRead, factor);
    connect(m_factor, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &LeewayCalibration::writeLeewayFactor);

    m_formula = new QLabel(this);
    m_formula->setPixmap(QPixmap(QStringLiteral(":leeway")).scaledToHeight(80, Qt::SmoothTransformation));

    m_source = new SensorConfigComboBox2(LeewayConfig, QStringLiteral("sensor"), this);
    m_source->setObjectName(QStringLiteral("source"));
    m_source->setNoSensorText(QStringLiteral("Calculate inside Q9"));
    connect(m_source, &SensorConfigComboBox2::sensorChanged, this, &LeewayCalibration::refreshMode);
    // Called once directly so that visibility matches the stored sensor; it must come after
    // m_useCog, m_factor and m_formula exist, because refreshMode uses them.
    refreshMode(m_source->sensorId());

    m_live = new LiveLines(this, liveValues);
    connect(m_live->client(), &smallDataClient::ServerValue, this, &LeewayCalibration::readData);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->addWidget(sourceLabel, 0, 0);
    grid->addWidget(m_source, 0, 1);
    grid->setRowMinimumHeight(0, 90);
    grid->addWidget(m_useCog, 1, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->setRowMinimumHeight(1, 70);
    grid->addWidget(m_factorLabel, 2, 0);
    grid->addWidget(m_factor, 2, 1);
    grid->setRowMinimumHeight(3, 30);
    grid->addWidget(m_calculatedLabel, 4, 0, 1, -1);
    grid->addWidget(m_formula, 5, 0, 1, -1);
    grid->addWidget(m_info, 6, 0, 1, -1);
    grid->setRowMinimumHeight(7, 30);
    int row = 8;
    // One row per live line from row 8 on; the spacer after them takes up the remaining height.
    for (const LiveLines::Line &line : liveValues)
        grid->addWidget(m_live->label(line.dataId), row++, 0, 1, -1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), row, 0, 1, -1);
    grid->setColumnMinimumWidth(2, 200);
    grid->setColumnMinimumWidth(3, 100);
}

void LeewayCalibration::readData(Response res)
{
    m_live->show(res);
}

double LeewayCalibration::getLeewayFactor()
{
    const QVariantMap settings = PageReads::config(LeewayConfig, &m_factorRead);
    const double factor = settings.value(QStringLiteral("factor")).toDouble();
    return factor <= 0 ? StandardFactor : factor;
}

// Runs on every change of the spin box, so each step of the arrows is written to the server.
void LeewayCalibration::writeLeewayFactor(double value)
{
    ServerInterface::writeConfigSetting(LeewayConfig, "factor", value);
}

// A sensor id of 1 or more means an external sensor, which hides all the computed-mode controls.
// Otherwise the checkbox chooses COG mode over the formula. For example, sensor 0 with the box
// ticked hides the factor and the formula and shows "Leeway = COG - Heading".
void LeewayCalibration::refreshMode(int sensor)
{
    const bool external = sensor >= 1;
    const bool cog = !external && m_useCog->isChecked();
    const bool formula = !external && !cog;
    m_factor->setVisible(formula);
    m_factorLabel->setVisible(formula);
    m_formula->setVisible(formula);
    m_useCog->setVisible(!external);
    m_calculatedLabel->setVisible(!external);
    if (external)
        m_info->setText(QStringLiteral("Using external sensor input."));
    else if (cog)
        m_info->setText(QStringLiteral("Leeway = COG - Heading"));
    else
        m_info->setText(QStringLiteral("Adjust between %1 and %2. Use %3 as a standard value.")
                            .arg(MinFactor, 0, 'g', 6)
                            .arg(MaxFactor, 0, 'g', 6)
                            .arg(StandardFactor, 0, 'g', 6));
}

void LeewayCalibration::toggleUseCOG(bool useCOG)
{
    // Written first, then visibility is recomputed for the current sensor.
    ServerInterface::writeConfigSetting(LeewayConfig, "use_cog", useCOG);
    refreshMode(m_source->sensorId());
}
