/*
 * Builds the wind hold dialog from the start line group's stored settings, and writes or clears
 * the two hold settings on the server. The constructor reads the group once. For each box, heldOr
 * picks the held value, else the caller's current reading, else 0. Hold and Unhold each write both
 * keys and then close the dialog.
 */
#include "holdwindwidget.h"

#include "racingmath.h"
#include "startlinegroup.h"

#include "serverinterface.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

// A held value that is no positive number counts as not held.
double heldOr(double held, const double *current)
{
    // For example, a held direction of NaN or 0 with a current 245 gives 245; with a null current
    // pointer it gives 0.
    if (std::isfinite(held) && held > 0.0)
        return held;
    return current && std::isfinite(*current) ? *current : 0.0;
}

} // namespace

HoldWindWidget::HoldWindWidget(double *direction, double *speed, QWidget *parent)
    : QWidget(parent)
    , m_currentSpeed(speed)
    , m_currentDirection(direction)
{
    setStyleSheet(QStringLiteral("QPushButton{ font-size:25px; }"));
    setGeometry(300, 300, 450, 200);
    setWindowModality(Qt::ApplicationModal);

    QFont font;
    font.setPixelSize(25);
    auto *directionLabel = new QLabel(QStringLiteral("TWD"), this);
    directionLabel->setFont(font);
    auto *speedLabel = new QLabel(QStringLiteral("TWS"), this);
    speedLabel->setFont(font);

    // An empty optional means the read failed; values is then empty and both boxes take the
    // current wind.
    const std::optional<QVariantMap> settings = StartLineGroup::read("HoldWindWidget");
    const QVariantMap values = settings.value_or(QVariantMap());
    const double heldDirection = heldOr(StartLineGroup::number(values, "TWD_hold"), m_currentDirection);
    const double heldSpeed = heldOr(StartLineGroup::number(values, "TWS_hold"), m_currentSpeed);

    // The boxes and buttons get no parent here; adding them to the layout below makes them
    // children of the dialog.
    m_direction = new QDoubleSpinBox;
    m_direction->setObjectName(QStringLiteral("directionBox"));
    // Wrapping lets stepping past 359 return to 0, and stepping below 0 go to 359.
    m_direction->setRange(0.0, 359.0);
    m_direction->setSingleStep(1.0);
    m_direction->setDecimals(0);
    m_direction->resize(150, 100);
    m_direction->setWrapping(true);
    // Folded, not clamped: 359.6 is north, -10 is 350.
    m_direction->setValue(RacingMath::holdDirection(heldDirection));
    m_direction->setSuffix(QString(QChar(0x00b0)));

    m_speed = new QDoubleSpinBox;
    m_speed->setObjectName(QStringLiteral("speedBox"));
    // The spin box clamps values outside 0 to 100 knots, including speeds taken from the current
    // wind.
    m_speed->setRange(0.0, 100.0);
    m_speed->setSingleStep(0.1);
    m_speed->setValue(heldSpeed);
    m_speed->setDecimals(1);
    m_speed->setSuffix(QStringLiteral("kn"));

    m_holdButton = new QPushButton(QStringLiteral("Hold Wind"));
    m_holdButton->setObjectName(QStringLiteral("holdButton"));
    m_holdButton->setStyleSheet(QStringLiteral("QPushButton { background-color:#fdfd55; }"));
    m_holdButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(m_holdButton, &QPushButton::clicked, this, &HoldWindWidget::hold);
    m_unholdButton = new QPushButton(QStringLiteral("Unhold Wind"));
    m_unholdButton->setObjectName(QStringLiteral("unholdButton"));
    m_unholdButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(m_unholdButton, &QPushButton::clicked, this, &HoldWindWidget::unhold);

    // Holding what was shown without the server's values would write over them.
    m_direction->setEnabled(settings.has_value());
    m_speed->setEnabled(settings.has_value());
    m_holdButton->setEnabled(settings.has_value());

    auto *layout = new QGridLayout(this);
    layout->setSpacing(10);
    layout->addWidget(directionLabel, 0, 0);
    layout->addWidget(m_direction, 0, 1);
    layout->addWidget(speedLabel, 1, 0);
    layout->addWidget(m_speed, 1, 1);
    layout->setRowMinimumHeight(2, 20);
    layout->addWidget(m_holdButton, 3, 0);
    layout->addWidget(m_unholdButton, 3, 1);
}

void HoldWindWidget::hold()
{
    // Both keys are written from the boxes as shown, with the direction in whole degrees.
    ServerInterface::writeConfigSetting(StartLineGroup::ConfigId, "TWD_hold", m_direction->value());
    ServerInterface::writeConfigSetting(StartLineGroup::ConfigId, "TWS_hold", m_speed->value());
    close();
}

void HoldWindWidget::unhold()
{
    // The dialog clears a hold by writing an invalid QVariant.
    ServerInterface::writeConfigSetting(StartLineGroup::ConfigId, "TWD_hold", QVariant());
    ServerInterface::writeConfigSetting(StartLineGroup::ConfigId, "TWS_hold", QVariant());
    close();
}
