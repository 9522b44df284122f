/*
 * Builds the backlight page and keeps it in step with the server's backlight configuration for the
 * chosen group. Changing the group first writes any change still waiting, then reads the group's
 * mode and brightness and the system front light and shows them with the controls' signals held
 * back. Mode changes are written at once; level and front light changes restart a 100 ms
 * single-shot timer whose timeout, sendValues, writes both. The backlightclient's lux and level
 * readings appear on two labels through updateLux.
 */
#include "backlightwidget.h"

#include "backlightclient.h"
#include "backlightoptions.h"
#include "menumanager.h"
#include "serverinterface.h"

#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

namespace {

const char *const pageStyle = R"(
QComboBox { font-size: 36px; }
QComboBox::drop-down { width: 46px; }
QDoubleSpinBox { font-size: 56px; }
QDoubleSpinBox::up-button, QDoubleSpinBox::down-button { width: 116px; height: 56px; }
QSlider::groove:vertical { background: grey; width: 10px; }
QSlider::handle:vertical { background: #303030; width: 50px; height: 54px; margin: 0 -20px; }
)";

QLabel *valueLabel(QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setGeometry(geometry);
    QFont font = label->font();
    font.setPixelSize(30);
    label->setFont(font);
    return label;
}

QSlider *percentSlider(QWidget *parent, const QRect &geometry)
{
    auto *slider = new QSlider(Qt::Vertical, parent);
    slider->setRange(0, 100);
    slider->setSingleStep(1);
    slider->setPageStep(10);
    slider->setMinimumSize(30, 30);
    slider->setGeometry(geometry);
    return slider;
}

// The front light is written with group 0, so its call carries no group key.
void writeBacklight(const QString &name, const QVariant &value, int group = 0)
{
    QVariantMap params {{QStringLiteral("name"), name}, {QStringLiteral("value"), value}};
    if (group > 0)
        params.insert(QStringLiteral("group"), group);
    ServerInterface::callServer("writeBacklightConfig", params);
}

} // namespace

BacklightWidget::BacklightWidget(QWidget *parent)
    : QWidget(parent)
    , m_groupBox(new QComboBox(this))
    , m_modeBox(new QComboBox(this))
    , m_levelBox(new QDoubleSpinBox(this))
    , m_levelSlider(percentSlider(this, QRect(550, 160, 50, 380)))
    , m_frontSlider(percentSlider(this, QRect(780, 180, 80, 360)))
    , m_frontValue(valueLabel(this, QRect(780, 130, 80, 40)))
    , m_heading(new QLabel(this))
    , m_luxLabel(valueLabel(this, QRect(50, 350, 500, 40)))
    , m_levelLabel(valueLabel(this, QRect(50, 400, 500, 40)))
    , m_optionsButton(new QPushButton(tr("Group options"), this))
    , m_sendTimer(new QTimer(this))
{
    setStyleSheet(QString::fromLatin1(pageStyle));
    for (int group = 1; group <= 6; ++group)
        m_groupBox->addItem(tr("Group %1").arg(group));
    m_groupBox->setCurrentIndex(0);
    m_groupBox->setGeometry(50, 40, 210, 70);
    m_modeBox->addItems({tr("Automatic Backlight"), tr("Manual Backlight")});
    // No mode shows until readGroupConfig picks one; showManualControls leaves the level controls
    // as they are for index -1.
    m_modeBox->setCurrentIndex(-1);
    m_modeBox->setGeometry(100 + m_groupBox->width(), 40, 400, 70);

    m_levelBox->setRange(0, 100);
    m_levelBox->setSuffix(QStringLiteral("%"));
    m_levelBox->setDecimals(2);
    m_levelBox->setFocusPolicy(Qt::NoFocus);
    m_levelBox->setGeometry(50, 160, 400, 120);
    m_frontValue->setAlignment(Qt::AlignCenter);
    m_heading->setGeometry(680, 40, 280, 120);
    m_heading->setAlignment(Qt::AlignCenter);
    QFont headingFont = m_heading->font();
    headingFont.setPixelSize(24);
    m_heading->setFont(headingFont);
    m_heading->setText(tr("Muro\nFrontlight"));
    m_optionsButton->setGeometry(50, 470, 210, 40);

    // Single-shot and restarted by every change, so a slider drag writes once, 100 ms after its
    // last step.
    m_sendTimer->setSingleShot(true);
    m_sendTimer->setInterval(100);
    m_client = new backlightclient(0, this);

    connect(m_optionsButton, &QPushButton::clicked, this, &BacklightWidget::openOptions);
    connect(m_sendTimer, &QTimer::timeout, this, &BacklightWidget::sendValues);
    connect(m_client, &backlightclient::updateLevels, this, &BacklightWidget::updateLux);
    connect(m_groupBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &BacklightWidget::groupChanged);
    connect(m_levelBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &BacklightWidget::levelChanged);
    connect(m_levelSlider, &QSlider::valueChanged, this, &BacklightWidget::levelChangedInt);
    connect(m_modeBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &BacklightWidget::modeChanged);
    connect(m_frontSlider, &QSlider::valueChanged, this, &BacklightWidget::frontLightChanged);

    // Called directly because setCurrentIndex(0) ran before the connects and reached no slot.
    updateLux();
    groupChanged(0);
}

BacklightWidget::~BacklightWidget()
{
    // A change still waiting in the timer would be lost with the widget, so it is written now.
    flushPending();
}

void BacklightWidget::adjustLevelStep(QDoubleSpinBox *spinBox)
{
    adjustLevelStep(spinBox, spinBox->value());
}

void BacklightWidget::adjustLevelStep(QDoubleSpinBox *spinBox, double value)
{
    // E.g. 0.5 gets step 0.05 and two decimals, 3 gets 0.2 and one, 42 gets 1 and none.
    if (value < 1) {
        spinBox->setSingleStep(0.05);
        spinBox->setDecimals(2);
    } else if (value < 5) {
        spinBox->setSingleStep(0.2);
        spinBox->setDecimals(1);
    } else {
        spinBox->setSingleStep(1);
        spinBox->setDecimals(0);
    }
}

void BacklightWidget::flushPending()
{
    if (!m_sendTimer->isActive())
        return;
    m_sendTimer->stop();
    sendValues();
}

void BacklightWidget::groupChanged(int index)
{
    // A change still waiting belongs to the group it was made in.
    flushPending();
    m_group = index + 1;
    m_client->setBacklightGroup(m_group);
    qDebug() << "Change BL group to" << m_group;
    readGroupConfig();
}

void BacklightWidget::readGroupConfig()
{
    // Held back so that showing the stored mode does not write it again through modeChanged and
    // the front slider does not start the timer.
    const QSignalBlocker modeBlocker(m_modeBox);
    const QSignalBlocker frontBlocker(m_frontSlider);
    const QVariantMap system = ServerInterface::callServer("getBacklightConfig", {}).toMap();
    const QVariantMap group
        = ServerInterface::callServer("getBacklightConfig", {{QStringLiteral("group"), m_group}}).toMap();
    // Bounded to automatic (0) or manual (1); a missing mode reads as 0.
    const int mode = qBound(0, group.value(QStringLiteral("mode")).toInt(), 1);
    m_level = group.value(QStringLiteral("brightness")).toDouble();
    const int frontLight = system.value(QStringLiteral("frontlight")).toInt();

    m_modeBox->setCurrentIndex(mode);
    m_frontSlider->setValue(frontLight);
    levelChanged(m_level);
    // Called by hand because the blocked slider did not emit; it sets the OFF or percent text.
    frontLightChanged(m_frontSlider->value());
    showManualControls(mode);
    // levelChanged, and possibly showManualControls, started the timer; stopping it last keeps the
    // values just read from being written back.
    m_sendTimer->stop();
}

void BacklightWidget::levelChanged(double level)
{
    // Without these, setting the box would call this slot again and the slider would call
    // levelChangedInt, which sets the box.
    const QSignalBlocker boxBlocker(m_levelBox);
    const QSignalBlocker sliderBlocker(m_levelSlider);
    m_level = level;
    // The decimals first: the spin box would round the level to its old ones.
    adjustLevelStep(m_levelBox, level);
    m_levelBox->setValue(level);
    // The slider takes whole percent, truncated: 42.7 puts it at 42 while the box keeps 42.7.
    m_levelSlider->setValue(static_cast<int>(level));
    m_sendTimer->start();
}

void BacklightWidget::levelChangedInt(int level)
{
    // Goes through the box, so its valueChanged reaches levelChanged, which stores the level and
    // starts the timer; a slider value equal to the box's emits nothing.
    m_levelBox->setValue(level);
}

void BacklightWidget::modeChanged(int mode)
{
    qDebug() << "setting BL mode to" << mode;
    // Written at once, not through the timer.
    writeBacklight(QStringLiteral("mode"), mode, m_group);
    showManualControls(mode);
}

void BacklightWidget::frontLightChanged(int value)
{
    m_frontValue->setText(value <= 0 ? tr("OFF") : QStringLiteral("%1%").arg(value));
    m_sendTimer->start();
}

void BacklightWidget::showManualControls(int mode)
{
    // Any other mode, such as -1, leaves the controls as they are; in manual mode a reported level
    // of 4000 starts the box at 50%.
    if (mode == 1) {
        m_levelBox->show();
        m_levelSlider->show();
        // A level the displays do not report is no starting brightness.
        if (m_level <= 0 && m_client->level() != backlightclient::NotAvailable)
            levelChanged(m_client->level() / 80.0);
    } else if (mode == 0) {
        m_levelBox->hide();
        m_levelSlider->hide();
    }
}

void BacklightWidget::sendValues()
{
    // Brightness is written only in manual mode, for the current group; the front light is written
    // every time, with no group.
    if (m_modeBox->currentIndex() >= 1) {
        qDebug() << "setting BL level to" << m_levelBox->value();
        writeBacklight(QStringLiteral("brightness"), m_levelBox->value(), m_group);
    }
    qDebug() << "setting FL level to" << m_frontSlider->value();
    writeBacklight(QStringLiteral("frontlight"), m_frontSlider->value());
}

void BacklightWidget::updateLux()
{
    // No lux above 0 hides both labels, and the level label also needs a level other than
    // NotAvailable; a level of 4000 shows as 500 nits.
    const bool visible = m_client->lux() > 0;
    m_luxLabel->setVisible(visible);
    m_luxLabel->setText(tr("Ambient Light Brightness: %1 Lux").arg(static_cast<int>(m_client->lux())));
    const bool levelKnown = m_client->level() != backlightclient::NotAvailable;
    m_levelLabel->setVisible(visible && levelKnown);
    m_levelLabel->setText(tr("Backlight Level: %1 nits").arg(static_cast<int>(m_client->level() * 0.125)));
}

void BacklightWidget::openOptions()
{
    // The dialog lives on the stack and exec returns once it closes; it writes its minimums
    // itself, so nothing is read back here.
    const MenuManager::ModalGuard guard(this);
    BacklightOptions options;
    options.exec();
}
