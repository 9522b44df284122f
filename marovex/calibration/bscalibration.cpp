/*
 * Builds the boatspeed page: a mode choice whose entries carry the stored mode number, a stack of
 * installation panels indexed by that same number, and live readings from the server. The
 * configuration is read once for building the panels. It is read again for the 3D and current
 * switches each time the stack shows another panel. Choosing an entry writes its mode number to
 * the server and re-sizes the stack around the chosen panel, but only a user activation turns the
 * stack page. Every panel except the SOG one shares one raw-data client.
 */
#include "bscalibration.h"

#include "boatspeedsettings.h"
#include "configcombobox2.h"
#include "dualwidget.h"
#include "globalstate.h"
#include "multiplewidget.h"
#include "pagereads.h"
#include "rawdataclient.h"
#include "sensorconfigcombobox2.h"
#include "serverinterface.h"
#include "singlewidget.h"
#include "smalldataclient.h"
#include "sogwidget.h"

#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QStackedLayout>

namespace {

// Handed to LiveLines as its polling interval in milliseconds.
const int PollMs = 200;

// In the order they are requested, each with its grid row.
const QVector<LiveLines::Line> LiveValues = {
    {103, 12, "Boatspeed - Water (SOW)", 2},
    {1349, 12, "3D BS Correction", 2},
    {104, 12, "Speed over Ground (SOG)", 2},
    {139, 3, "Heel", 1},
};
// Grid rows for LiveValues by position, so the page shows SOW, SOG, heel and then 3D correction,
// although the correction is requested second.
const int LiveRows[] = {4, 7, 5, 6};

} // namespace

BSCalibration::BSCalibration(QWidget *parent)
    : QWidget(parent)
    , m_client(new rawDataClient(this))
{
    auto *title = new QLabel(QStringLiteral("Boatspeed Sensor Installation"), this);

    bool read = false;
    // On a failed read, read stays false; the panels are still built from the returned map and the
    // switches are shown as unread.
    m_config = BoatspeedSettings::readConfig(&read);
    if (!read)
        qWarning() << "BSCalibration: boatspeed configuration not read from the server";

    m_mode = new ConfigComboBox2(QString(), this);
    m_mode->setObjectName(QStringLiteral("mode"));
    // Without this feature the box holds only the single-sensor and SOG entries, at indices 0 and
    // 1 with data 0 and 3.
    const bool multiple = GlobalState::instance()->supportsFeature(QStringLiteral("multiple-boatspeed-sensors"));
    // Entry data is the mode number stored under "mode" and also the position of its panel in the
    // stack; with every entry present, indices 0 to 4 hold modes 0, 2, 1, 3, 4.
    m_mode->addItem(QStringLiteral("Single Sensor Installation"), 0);
    if (multiple) {
        m_mode->addItem(QStringLiteral("Port-Starboard Sensors switch by Heel"), 2);
        m_mode->addItem(QStringLiteral("Port-Starboard Sensors switch by Wind Angle"), 1);
    }
    m_mode->addItem(QStringLiteral("Use GPS Speed over Ground as Boatspeed"), 3);
    if (multiple)
        m_mode->addItem(QStringLiteral("Multiple Sensors"), 4);
    const int initial = getBSMode(m_config);
    // Set before the change signals are connected, so showing the stored mode writes nothing back
    // to the server.
    m_mode->setCurrentIndex(initial);
    connect(m_mode, qOverload<int>(&QComboBox::currentIndexChanged), this, &BSCalibration::writeBSMode);
    connect(m_mode, qOverload<int>(&QComboBox::currentIndexChanged), this, &BSCalibration::changeStackPolicy);

    m_live = new LiveLines(this, LiveValues, PollMs);
    connect(m_live->client(), &smallDataClient::ServerValue, this, &BSCalibration::readData);

    // Every panel starts from the same m_config read above.
    m_sog = new SOGWidget(m_config, this);
    m_single = new SingleWidget(m_config, m_client, this);
    m_dualWind = new DualWidget(m_config, m_client, this);
    m_dualHeel = new DualWidget(m_config, m_client, this);
    m_multiple = new MultipleWidget(m_config, m_client, this);
    // Both port-starboard panels edit the same keys: a choice on one is
    // shown on the other, which must not write it again.
    for (auto [from, to] : {std::make_pair(m_dualWind, m_dualHeel), std::make_pair(m_dualHeel, m_dualWind)}) {
        connect(from->portChoice(), &SensorConfigComboBox2::sensorChanged, to, &DualWidget::followPort);
        connect(from->starboardChoice(), &SensorConfigComboBox2::sensorChanged, to, &DualWidget::followStarboard);
    }

    m_stack = new QStackedLayout;
    m_stack->addWidget(m_single);
    m_stack->addWidget(m_dualWind);
    m_stack->addWidget(m_dualHeel);
    m_stack->addWidget(m_sog);
    m_stack->addWidget(m_multiple);
    // Stack position equals the mode number: stored mode 3 shows the SOG panel at position 3.
    m_stack->setCurrentIndex(m_mode->itemData(initial).toInt());

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(m_mode, 1, 0, 1, 2);
    grid->addLayout(m_stack, 2, 0);
    grid->addItem(new QSpacerItem(150, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), 2, 1);
    // Empty row 3 separates the panels from the live readings in rows 4 to 7; the expanding spacer
    // in row 8 takes the remaining height.
    grid->setRowMinimumHeight(3, 10);
    for (int i = 0; i < LiveValues.size(); ++i)
        grid->addWidget(m_live->label(LiveValues.at(i).dataId), LiveRows[i], 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 8, 0, 1, -1);
    // Applied by hand because no index change happens at construction.
    changeStackPolicy(initial);

    // activated fires only for user choices, so a mode set by code changes the stored mode and the
    // size policies but not the visible page.
    connect(m_mode, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_stack->setCurrentIndex(m_mode->itemData(index).toInt()); });
    // Each panel re-reads its factors whenever the stack changes page, whichever page is shown.
    connect(m_stack, &QStackedLayout::currentChanged, m_single, &SingleWidget::refreshFactors);
    for (DualWidget *dual : {m_dualWind, m_dualHeel}) {
        connect(m_stack, &QStackedLayout::currentChanged, dual, &DualWidget::refreshPortFactors);
        connect(m_stack, &QStackedLayout::currentChanged, dual, &DualWidget::refreshSBoardFactors);
    }
    connect(m_stack, &QStackedLayout::currentChanged, m_multiple, &MultipleWidget::refreshFactors);
    // One "3d_calibration" is ticked on four panels: each shows the server's
    // state when it comes up, not what the page read when it was made.
    showSwitches(m_config, read);
    connect(m_stack, &QStackedLayout::currentChanged, this, &BSCalibration::refreshSwitches);
}

void BSCalibration::showSwitches(const QVariantMap &config, bool read)
{
    // A missing key counts as off.
    const bool on3D = config.value(QStringLiteral("3d_calibration"), false).toBool();
    for (QCheckBox *box : {m_single->enable3D(), m_dualWind->enable3D(), m_dualHeel->enable3D(),
                           m_multiple->enable3D()})
        PageReads::showSetting(box, read, on3D);
    PageReads::showSetting(m_sog->currentBox(), read, config.value(QStringLiteral("sog_current"), false).toBool());
}

void BSCalibration::refreshSwitches()
{
    bool read = false;
    // Reads the server anew instead of using m_config, so a switch changed on another panel shows
    // here.
    const QVariantMap config = BoatspeedSettings::readConfig(&read);
    showSwitches(config, read);
}

void BSCalibration::readData(Response res)
{
    // Passes each value from the live-line client back to LiveLines for display.
    m_live->show(res);
}

int BSCalibration::getBSMode(const QVariantMap &config)
{
    const int mode = config.value(QStringLiteral("mode"), 0).toInt();
    const int index = m_mode->findData(mode);
    // A stored mode with no entry, such as 2 when the multiple-sensor feature is off, falls back
    // to index 0, the single-sensor installation.
    return index < 0 ? 0 : index;
}

void BSCalibration::writeBSMode(int index)
{
    // Writes the entry's mode number, not its index: with every entry present, index 1 writes mode
    // 2 (heel).
    ServerInterface::writeConfigSetting(BoatspeedSettings::ConfigId, "mode", m_mode->itemData(index).toInt());
}

void BSCalibration::changeStackPolicy(int index)
{
    if (!m_stack)
        return;
    const int shown = m_mode->itemData(index).toInt();
    for (int i = 0; i < m_stack->count(); ++i) {
        // Hidden panels get Ignored so their size hints do not stretch the stack; only the panel
        // at the chosen mode number expands.
        const QSizePolicy::Policy policy = i == shown ? QSizePolicy::Expanding : QSizePolicy::Ignored;
        m_stack->widget(i)->setSizePolicy(policy, policy);
    }
}
