/*
 * Builds the settings panel for a port and a starboard boatspeed sensor, both chosen under
 * ConfigId. Each sensor has a factor editor. When a sensor changes, either from its own box or
 * from followPort or followStarboard, the matching refresh reads that sensor's factor through
 * showFactor. It also records in m_portRead or m_starboardRead whether the read succeeded. Later
 * edits in a factor editor are written back only while that flag is true. After every refresh,
 * enableRun recomputes the run button. The run button and the 3-D button only push other pages
 * onto the MenuManager stack.
 */
#include "dualwidget.h"

#include "boatspeedsettings.h"
#include "bsfactor.h"
#include "globalstate.h"
#include "menumanager.h"
#include "sensorconfigcombobox2.h"
#include "serverinterface.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

using namespace BoatspeedSettings;

DualWidget::DualWidget(const QVariantMap &config, rawDataClient *, QWidget *parent)
    : QWidget(parent)
{
    auto *portLabel = new QLabel(QStringLiteral("Port Sensor"), this);
    auto *starboardLabel = new QLabel(QStringLiteral("Starboard Sensor"), this);
    auto *portFactorLabel = new QLabel(QStringLiteral("Port Sensor Factor"), this);
    auto *starboardFactorLabel = new QLabel(QStringLiteral("Starboard Sensor Factor"), this);
    m_portFactor = makeFactorEditor(this, QStringLiteral("portFactor"));
    m_starboardFactor = makeFactorEditor(this, QStringLiteral("starboardFactor"));
    m_run = new QPushButton(QStringLiteral("Calibration Run"), this);
    m_run->setObjectName(QStringLiteral("calibrationRun"));
    connect(m_run, &QPushButton::clicked, this, &DualWidget::FCorr);
    m_enable3D = new QCheckBox(QStringLiteral("Enable 3D Correction"), this);
    m_enable3D->setObjectName(QStringLiteral("enable3D"));
    // With no stored "3d_calibration" key, the box starts unchecked.
    m_enable3D->setChecked(config.value(QStringLiteral("3d_calibration"), false).toBool());
    connect(m_enable3D, &QCheckBox::toggled, this, &DualWidget::toggle3D);
    m_correction = new QPushButton(QStringLiteral("3D Boatspeed Correction"), this);
    m_correction->setObjectName(QStringLiteral("correction3D"));
    connect(m_correction, &QPushButton::clicked, this, &DualWidget::HCorr);
    // When the server lacks the feature, both 3-D widgets are only hidden. They are still built,
    // connected and placed in the grid.
    if (!GlobalState::instance()->supportsFeature(QStringLiteral("3d-boatspeed-correction"))) {
        m_correction->hide();
        m_enable3D->hide();
    }
    // These are connected before the first refresh calls. Until showFactor returns, the read flag
    // is still false, so a valueChanged during the first refresh writes nothing.
    connect(m_portFactor, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &DualWidget::updatePortFactor);
    connect(m_starboardFactor, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &DualWidget::updateSBoardFactor);
    m_starboard = new SensorConfigComboBox2(ConfigId, QStringLiteral("starboard"), this);
    m_starboard->setObjectName(QStringLiteral("starboard"));
    connect(m_starboard, &SensorConfigComboBox2::sensorChanged, this, &DualWidget::refreshSBoardFactors);
    m_port = new SensorConfigComboBox2(ConfigId, QStringLiteral("port"), this);
    m_port->setObjectName(QStringLiteral("port"));
    connect(m_port, &SensorConfigComboBox2::sensorChanged, this, &DualWidget::refreshPortFactors);
    // Both choice boxes exist by now, so the enableRun inside each refresh sees real sensor ids.
    refreshPortFactors();
    refreshSBoardFactors();

    // Rows 2, 6 and 8 hold no widgets; they only keep vertical gaps. Row 4 is unused.
    auto *grid = new QGridLayout(this);
    grid->addWidget(portLabel, 0, 0);
    grid->addWidget(starboardLabel, 0, 1);
    grid->addWidget(m_port, 1, 0);
    grid->addWidget(m_starboard, 1, 1);
    grid->setRowMinimumHeight(2, 40);
    grid->addWidget(portFactorLabel, 3, 0);
    grid->addWidget(starboardFactorLabel, 3, 1);
    grid->addWidget(m_portFactor, 5, 0);
    grid->addWidget(m_starboardFactor, 5, 1);
    grid->setRowMinimumHeight(6, 30);
    grid->addWidget(m_run, 7, 0, 1, 2);
    grid->setRowMinimumHeight(8, 40);
    grid->addWidget(m_enable3D, 9, 0);
    grid->addWidget(m_correction, 9, 1);
}

// The box is set to the given id and the factor is then re-read explicitly. Nothing is written
// here.
void DualWidget::followPort(int sensorId)
{
    m_port->setSensorId(sensorId);
    refreshPortFactors();
}

void DualWidget::followStarboard(int sensorId)
{
    m_starboard->setSensorId(sensorId);
    refreshSBoardFactors();
}

void DualWidget::HCorr()
{
    MenuManager::instance()->pushPage(QStringLiteral("calibration/BS3DCalib.qml"));
}

// Both sensor ids must be at least 1, the same test enableRun uses. Otherwise the click does
// nothing. The BSFactor page gets the page stack as its parent.
void DualWidget::FCorr()
{
    const int port = m_port->sensorId();
    const int starboard = m_starboard->sensorId();
    if (port < 1 || starboard < 1)
        return;
    MenuManager *menu = MenuManager::instance();
    menu->pushPage(new BSFactor(port, starboard, menu->pageStack()), QString());
}

// A factor is written only after a successful read for the current sensor. So a value shown
// without a stored reading never reaches the sensor.
void DualWidget::updatePortFactor(double value)
{
    if (m_portRead)
        writeFactor(m_port->sensorId(), value);
}

void DualWidget::updateSBoardFactor(double value)
{
    if (m_starboardRead)
        writeFactor(m_starboard->sensorId(), value);
}

void DualWidget::refreshPortFactors()
{
    m_portRead = showFactor(m_portFactor, m_port->sensorId(), "DualWidget");
    enableRun();
}

void DualWidget::refreshSBoardFactors()
{
    m_starboardRead = showFactor(m_starboardFactor, m_starboard->sensorId(), "DualWidget");
    enableRun();
}

// The new state is written at once, with no read-back.
void DualWidget::toggle3D(bool enabled)
{
    ServerInterface::writeConfigSetting(ConfigId, "3d_calibration", enabled);
}

void DualWidget::enableRun()
{
    // Example: port 3 and starboard 0 leaves the button disabled; port 3 and starboard 5 enables
    // it.
    m_run->setEnabled(m_port && m_starboard && m_port->sensorId() > 0 && m_starboard->sensorId() > 0);
}
