/*
 * Builds the start line settings window: it reads group 8 once, shows the boat length and the bow
 * to GPS distance in two spin boxes, and writes a box's new value to the server as soon as it
 * changes. A stored value that is missing, unparsable or not positive shows as 15 m for the boat
 * length and 0 m for the distance.
 */
#include "startlinesettigs.h"

#include "startlinegroup.h"

#include "serverinterface.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

constexpr double defaultBoatLength = 15.0;

// A stored length that is no positive number shows as the fallback.
double positiveOr(double value, double fallback)
{
    // NaN from an unparsable entry fails isfinite and 0 from a missing key fails value > 0, so
    // both give the fallback; -2 for the boat length also gives 15.
    return std::isfinite(value) && value > 0.0 ? value : fallback;
}

} // namespace

StartLineSettigs::StartLineSettigs(QWidget *parent)
    : QWidget(parent)
{
    setGeometry(300, 300, 450, 200);
    setWindowModality(Qt::ApplicationModal);

    QFont font;
    font.setPixelSize(22);
    auto *boatLengthLabel = new QLabel(QStringLiteral("Boatlength [m]"), this);
    boatLengthLabel->setFont(font);
    auto *distanceLabel = new QLabel(QStringLiteral("Distance Bow to GPS [m]"), this);
    distanceLabel->setFont(font);

    const std::optional<QVariantMap> settings = StartLineGroup::read("StartLineSettigs");
    // An empty map makes every number 0, so a failed read shows the fallbacks.
    const QVariantMap values = settings.value_or(QVariantMap());
    const double boatLength = positiveOr(StartLineGroup::number(values, "Boatlength"), defaultBoatLength);
    const double distance = positiveOr(StartLineGroup::number(values, "DistanceBowGps"), 0.0);

    m_boatLength = new QDoubleSpinBox(this);
    m_boatLength->setObjectName(QStringLiteral("boatLengthBox"));
    m_boatLength->setRange(0.0, 100.0);
    m_boatLength->setSingleStep(0.1);
    m_boatLength->resize(150, 100);
    // setValue runs before connect, so showing the stored value writes nothing back; a stored
    // value over 100 shows clamped to 100 by the range.
    m_boatLength->setValue(boatLength);
    connect(m_boatLength, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &StartLineSettigs::changeBL);

    m_distance = new QDoubleSpinBox(this);
    m_distance->setObjectName(QStringLiteral("distanceBox"));
    m_distance->setRange(0.0, 100.0);
    m_distance->setSingleStep(0.1);
    m_distance->setValue(distance);
    connect(m_distance, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &StartLineSettigs::changeDGPS);

    // Without the server's values an edit would write over them unseen.
    m_boatLength->setEnabled(settings.has_value());
    m_distance->setEnabled(settings.has_value());

    auto *closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // Every edit has already been written by the time Close is pressed, so closing has nothing to
    // save.
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    auto *layout = new QGridLayout(this);
    layout->addWidget(boatLengthLabel, 0, 0);
    layout->addWidget(m_boatLength, 0, 1);
    layout->addWidget(distanceLabel, 1, 0);
    layout->addWidget(m_distance, 1, 1);
    layout->setRowMinimumHeight(2, 20);
    layout->addWidget(closeButton, 3, 0, 1, 2);
}

void StartLineSettigs::changeBL(double value)
{
    ServerInterface::writeConfigSetting(StartLineGroup::ConfigId, "Boatlength", value);
}

void StartLineSettigs::changeDGPS(double value)
{
    ServerInterface::writeConfigSetting(StartLineGroup::ConfigId, "DistanceBowGps", value);
}
