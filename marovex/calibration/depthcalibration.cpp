/*
 * The depth page: a choice of three sensor installations, a stack of two panels, four live depth
 * lines and a drawing. The current mode is read once from the "mode" setting of config 6 and
 * mapped to a list index. Every later index change writes the mode back, and user picks also
 * switch the stack. Each switch of the shown panel makes the panels re-read their sensor offsets
 * and settings from the server.
 */
#include "depthcalibration.h"

#include "configcombobox2.h"
#include "depthdualwidget.h"
#include "depthsinglewidget.h"
#include "livelines.h"
#include "serverinterface.h"
#include "smalldataclient.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QStackedLayout>

namespace {

const int DepthConfig = 6;

struct Mode
{
    const char *text;
    int mode;
};

// In the order of the choice; the stored "mode" is the item data.
const Mode modes[] = {
    {"Single or Aft Sensor Installation", 0},
    {"Port-Starboard Sensors switch by Heel", 2},
    {"Port-Starboard Sensors switch by Wind Angle", 1},
};

// The panel of a list index: the single panel for the first, the
// port-starboard panel for both port-starboard modes.
int panelOf(int index)
{
    // For example index 2, switching by wind angle with mode 1, shows panel 1.
    return index > 0 ? 1 : 0;
}

} // namespace

DepthCalibration::DepthCalibration(QWidget *parent)
    : QWidget(parent)
    , m_mode(new ConfigComboBox2(QString(), this))
{
    m_mode->setObjectName(QStringLiteral("mode"));
    for (const Mode &mode : modes)
        m_mode->addItem(QString::fromLatin1(mode.text), mode.mode);
    // getDepthMode searches the items' data, so the items must be added before this call.
    const int index = getDepthMode();
    m_mode->setCurrentIndex(index);
    // Connected after the initial index is set, so the read mode is not written back.
    connect(m_mode, qOverload<int>(&QComboBox::currentIndexChanged), this, &DepthCalibration::writeDepthMode);

    m_live = new LiveLines(this,
                           {{108, 1, "Depth below Keel:\n", 2},
                            {106, 1, "Depth below Surface:\n", 2},
                            {1353, 1, "Depth below Aft:\n", 2},
                            {1369, 1, "Depth below Rudder:\n", 2}});
    // The labels are taken in a different order than LiveLines lists them: below surface first,
    // then below keel.
    m_lines = {m_live->label(106), m_live->label(108), m_live->label(1353), m_live->label(1369)};
    connect(m_live->client(), &smallDataClient::ServerValue, this, &DepthCalibration::readData);

    auto *title = new QLabel(QStringLiteral("Depth Sensor Installation"), this);
    m_single = new DepthSingleWidget(this);
    m_dual = new DepthDualWidget(this);
    auto *drawing = new QLabel(this);
    drawing->setPixmap(QPixmap(QStringLiteral(":depth")).scaledToHeight(240, Qt::SmoothTransformation));

    // Two panels for three modes: both port-starboard modes share one.
    m_stack = new QStackedLayout;
    m_stack->addWidget(m_single);
    m_stack->addWidget(m_dual);
    m_stack->setCurrentIndex(panelOf(index));
    // activated fires only on a user's pick, not on setCurrentIndex, so only picks switch the
    // panel.
    connect(m_mode, qOverload<int>(&QComboBox::activated), m_stack,
            [this](int picked) { m_stack->setCurrentIndex(panelOf(picked)); });

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->addWidget(title, 0, 0, 1, 3);
    grid->addWidget(m_mode, 1, 0, 1, 3);
    grid->addLayout(m_stack, 2, 0, 1, 3);
    grid->addItem(new QSpacerItem(0, 30), 3, 0, 1, 3);
    grid->addWidget(m_lines.at(0), 4, 0);
    grid->addWidget(m_lines.at(1), 5, 0);
    grid->addWidget(drawing, 4, 1, 2, 1);
    auto *inner = new QGridLayout;
    inner->setContentsMargins(50, 0, 40, 0);
    inner->setSpacing(4);
    inner->addWidget(m_lines.at(2), 0, 0);
    inner->addItem(new QSpacerItem(0, 0), 1, 0);
    inner->addWidget(m_lines.at(3), 2, 0);
    grid->addLayout(inner, 4, 2, 2, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 6, 0, 1, 3);
    grid->setColumnStretch(2, 2);

    // currentChanged fires only when the panel changes, so switching between the two
    // port-starboard modes keeps panel 1 and refreshes nothing.
    connect(m_stack, &QStackedLayout::currentChanged, m_single, &DepthSingleWidget::refreshOffset);
    connect(m_stack, &QStackedLayout::currentChanged, m_dual, &DepthDualWidget::refreshDraft);
    connect(m_stack, &QStackedLayout::currentChanged, m_dual, &DepthDualWidget::refreshPortOffset);
    connect(m_stack, &QStackedLayout::currentChanged, m_dual, &DepthDualWidget::refreshSBoardOffset);
}

int DepthCalibration::shownPanel() const
{
    return m_stack->currentIndex();
}

void DepthCalibration::readData(Response res)
{
    m_live->show(res);
}

int DepthCalibration::getDepthMode()
{
    const QVariantMap settings
        = ServerInterface::callServer("getConfigSetting", {{QStringLiteral("configID"), DepthConfig}}).toMap();
    const int mode = settings.value(QStringLiteral("mode")).toInt();
    const int index = m_mode->findData(mode);
    // A missing mode reads as 0 and finds the first item; an unknown mode such as 5 finds nothing
    // and also falls back to index 0.
    return index >= 0 ? index : 0;
}

void DepthCalibration::writeDepthMode(int index)
{
    // Stores the item's mode, not the index: index 1 writes mode 2.
    ServerInterface::writeConfigSetting(DepthConfig, "mode", m_mode->itemData(index).toInt());
}
