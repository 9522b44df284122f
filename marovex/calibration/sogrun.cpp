/*
 * Runs the boatspeed factor calibration against averaged GPS speed over ground. Each sensor's half
 * keeps only its latest value from receive. A 100 ms timer calls updateFilter, which takes the SOG
 * mean from AVGValues, samples both halves into their rings, refreshes the labels and enables
 * Accept once every window is full. writeFactors then checks each factor's range and hands both to
 * BoatspeedSettings. In the one-sensor form both halves follow the same sensor and the starboard
 * labels are hidden.
 */
#include "sogrun.h"

#include "avgvalues.h"
#include "calibrationclock.h"
#include "menumanager.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <limits>

namespace {

// One sample per 100 ms tick over 150 slots gives the 15 second window.
const int FilterMs = 100;
// Turns metres per second into knots: 2.572 m/s times 3600 / 1852 is about 5.0 kn.
const double KnotsPerMs = 3600.0 / 1852.0;
const double MinFactor = 0.3;
const double MaxFactor = 3.0;
// The id under which AVGValues keeps the SOG mean and its full flag.
const int SpeedOverGround = 104;

// NaN, such as the factor of a window not yet full, shows as "- -".
QString number(double value)
{
    return std::isfinite(value) ? QString::number(value, 'f', 2) : QStringLiteral("- -");
}

} // namespace

SOGRun::SOGRun(rawDataClient *client, int portSensor, int starboardSensor, QWidget *parent)
    : QWidget(parent)
{
    m_port.sensor = portSensor;
    m_starboard.sensor = starboardSensor;
    build(client, true);
}

SOGRun::SOGRun(rawDataClient *client, int sensor, QWidget *parent)
    : QWidget(parent)
{
    m_port.sensor = sensor;
    // Both halves carry the one sensor id, and build hides the starboard labels.
    m_starboard.sensor = sensor;
    build(client, false);
}

void SOGRun::build(rawDataClient *client, bool twoSensors)
{
    QFont font = this->font();
    font.setPixelSize(20);
    auto *description = new QLabel(
        QStringLiteral("Calibrate Boatspeed with averaged Speed over Ground. Perform this calibration only in non "
                       "tidal conditions. Use Distance Run Calibration for more accurate results. Make sure your "
                       "boatspeed is approx 5kn. Run under power, with minimum heel."),
        this);
    description->setWordWrap(true);
    m_accept = new QPushButton(twoSensors ? QStringLiteral("Accept Factors") : QStringLiteral("Accept Factor"), this);
    m_accept->setObjectName(QStringLiteral("accept"));
    m_accept->setEnabled(false);
    connect(m_accept, &QPushButton::clicked, this, &SOGRun::writeFactors);
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        m_labels[i] = new QLabel(this);
        m_labels[i]->setFont(font);
    }
    m_port.follow(client, this, &SOGRun::newValueReceivedPort);
    m_starboard.follow(client, this, &SOGRun::newValueReceivedSBoard);
    // Sampling is paced by this timer, not by arrivals, so a fast sensor fills its window no
    // faster than a slow one.
    CalibrationTimer *filter = CalibrationClock::createTimer(FilterMs, this);
    connect(filter, &CalibrationTimer::timeout, this, &SOGRun::updateFilter);
    filter->start();
    m_averages = new AVGValues(this);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->addWidget(description, 0, 0, 1, 6);
    grid->setRowMinimumHeight(1, 20);
    grid->addWidget(m_labels[0], 2, 0);
    if (twoSensors)
        grid->addWidget(m_labels[1], 3, 0);
    else
        m_labels[1]->hide();
    grid->addWidget(m_labels[2], 4, 0);
    grid->setRowMinimumHeight(5, 50);
    grid->addWidget(m_labels[3], 6, 0);
    if (twoSensors)
        grid->addWidget(m_labels[4], 7, 0);
    else
        m_labels[4]->hide();
    grid->addWidget(m_accept, 8, 0);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 9, 0, 1, -1);
    show();
}

void SOGRun::newValueReceivedPort(double val)
{
    receive(m_port, val);
}

void SOGRun::newValueReceivedSBoard(double val)
{
    receive(m_starboard, val);
}

// Only the latest value is kept, and the timer samples it, so several arrivals within one tick
// count once.
void SOGRun::receive(Half &half, double val)
{
    half.last = val;
    half.heard = true;
    half.lastMs = CalibrationClock::nowMs();
}

void SOGRun::sample(Half &half, double sog, bool sogFull)
{
    // Before a sensor's first value, or after it fell silent, there is
    // nothing to sample: the window starts with its next value.
    if (half.heard && CalibrationClock::nowMs() - half.lastMs > SilenceMs) {
        half.heard = false;
        half.position = 0;
        half.count = 0;
    }
    if (half.heard) {
        // position wraps to 0 after slot 149 and overwrites the oldest sample. From then on count
        // stays at 150.
        if (half.position >= Slots)
            half.position = 0;
        half.ring[half.position] = half.last * KnotsPerMs;
        ++half.position;
        half.count = qMin(half.count + 1, int(Slots));
    }
    double sum = 0.0;
    // While the ring is filling, the first count slots are exactly those written; once it is full,
    // all 150 are summed. Example: 150 samples of 5.0 kn give a mean of 5.0.
    for (int i = 0; i < half.count; ++i)
        sum += half.ring[i];
    half.mean = half.count > 0 ? sum / half.count : 0.0;
    // No factor from a zero or unknown mean, nor from a window not full.
    const bool valid = half.count >= Slots && sogFull && half.mean != 0.0 && std::isfinite(sog);
    // Example: an SOG of 5.2 kn over a mean of 5.0 kn gives a factor of 1.04.
    half.factor = valid ? sog / half.mean : std::numeric_limits<double>::quiet_NaN();
}

void SOGRun::updateFilter()
{
    const double sog = m_averages->mean(SpeedOverGround);
    const bool sogFull = m_averages->isFull(SpeedOverGround);
    sample(m_port, sog, sogFull);
    sample(m_starboard, sog, sogFull);
    m_labels[0]->setText(QStringLiteral("Raw Sensor Boatspeed (15 seconds average): ") + number(m_port.mean)
                         + QStringLiteral("kn"));
    m_labels[1]->setText(QStringLiteral("Raw Starboard Sensor Boatspeed (15 seconds average): ")
                         + number(m_starboard.mean) + QStringLiteral("kn"));
    m_labels[2]->setText(QStringLiteral("GPS Speed over Ground (15 seconds average): ") + number(sog)
                         + QStringLiteral("kn"));
    m_labels[3]->setText(QStringLiteral("Calculated factor for this sensor: ") + number(m_port.factor));
    m_labels[4]->setText(QStringLiteral("Calculated factor for Starboard sensor: ") + number(m_starboard.factor));
    // Accept needs both windows and the SOG average to be full. Whether the factors are finite is
    // left to inRange.
    m_accept->setEnabled(m_port.count >= Slots && m_starboard.count >= Slots && sogFull);
}

bool SOGRun::inRange(const Half &half, const QString &side)
{
    // A NaN factor fails both comparisons and so reaches the error message.
    if (half.factor <= MaxFactor && half.factor >= MinFactor)
        return true;
    const MenuManager::ModalGuard guard(this);
    BoatspeedSettings::showRunError(
        QStringLiteral("Error %1 Sensor").arg(side),
        QStringLiteral("Calculated Factors out of range, check sensor installation. Problem: %1 Factor is calculated "
                       "to be %2, which is probably invalid")
            .arg(side)
            .arg(half.factor));
    return false;
}

void SOGRun::writeFactors()
{
    // Repeats the Accept condition, so a direct call made before the windows are full writes
    // nothing.
    if (!m_accept->isEnabled())
        return;
    // Port is checked first. If it fails, starboard is not checked, so only one error shows.
    if (!inRange(m_port, QStringLiteral("Port")) || !inRange(m_starboard, QStringLiteral("Starboard")))
        return;
    const MenuManager::ModalGuard guard(this);
    BoatspeedSettings::writeRunFactors(m_port.sensor, m_port.factor, m_starboard.sensor, m_starboard.factor);
}
