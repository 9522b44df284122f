/*
 * Guides a three-run distance calibration of one or two boatspeed sensors against a known distance
 * between two marks. Each sensor's speed values are integrated over time into a log distance. The
 * start button advances m_state through the start and end of runs 1 to 3, with odd states under
 * way, and each end stores the logged distances. After run 3 each factor is the known distance
 * over a weighted mean of the three runs. A gap in the data, a too short log or a factor out of
 * range resets to state 0 through skipRun, and Accept writes both factors.
 */
#include "distancerun.h"

#include "calibrationclock.h"
#include "menumanager.h"

#include <QDebug>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

// The log comes out in nautical miles only if speeds arrive in metres per second: integrate
// multiplies seconds by speed and divides by this.
const double MetresPerMile = 1852.0;
// A run in which either log stays under 0.01 nm counts as a sensor failure.
const double MinLog = 0.01;
// Factors outside 0.3 to 3.0 are refused.
const double MinFactor = 0.3;
const double MaxFactor = 3.0;

} // namespace

DistanceRun::DistanceRun(rawDataClient *client, int portSensor, int starboardSensor, QWidget *parent)
    : QWidget(parent)
{
    m_port.sensor = portSensor;
    m_starboard.sensor = starboardSensor;
    build(client, true);
}

DistanceRun::DistanceRun(rawDataClient *client, int sensor, QWidget *parent)
    : QWidget(parent)
{
    // With one sensor both logs follow it, so the run checks and the factor formula work on two
    // logs unchanged.
    m_port.sensor = sensor;
    m_starboard.sensor = sensor;
    build(client, false);
}

void DistanceRun::build(rawDataClient *client, bool twoSensors)
{
    QFont font = this->font();
    font.setPixelSize(20);
    auto *description = new QLabel(
        QStringLiteral("Choose 2 marks with known position (Sea Chart). Measure the exact distance between these "
                       "marks and enter it into the 'Distance' field. Perform 3 runs with Run 1 going from mark 1 to "
                       "mark 2, Run 2 from mark 2 to mark 1 and Run 3 from mark 1 to mark 2. Make sure your "
                       "boatspeed is approx. 5kn. Run under power, with minimum heel."),
        this);
    description->setWordWrap(true);
    auto *distanceLabel
        = new QLabel(twoSensors ? QStringLiteral("Exact Distance between mark 1 and mark 2 (from Sea chart):")
                                : QStringLiteral("Exact distance between mark 1 and mark 2 (from Sea chart):"),
                     this);
    distanceLabel->setFont(font);
    auto *unit = new QLabel(QStringLiteral("nm"), this);
    m_start = new QPushButton(QStringLiteral("Start Run 1"), this);
    m_start->setObjectName(QStringLiteral("start"));
    connect(m_start, &QPushButton::clicked, this, &DistanceRun::StartStopClicked);
    m_skip = new QPushButton(
        twoSensors ? QStringLiteral("Skip Calibration Run") : QStringLiteral("Cancel calibration run"), this);
    m_skip->setObjectName(QStringLiteral("skip"));
    connect(m_skip, &QPushButton::clicked, this, &DistanceRun::skipRun);
    m_distance = new QDoubleSpinBox(this);
    m_distance->setObjectName(QStringLiteral("distance"));
    // The distance between the marks is 0.1 to 1 nm, 0.5 by default.
    m_distance->setRange(0.1, 1.0);
    m_distance->setSingleStep(0.01);
    m_distance->setValue(0.5);
    m_accept = new QPushButton(QStringLiteral("Accept"), this);
    m_accept->setObjectName(QStringLiteral("accept"));
    m_accept->setEnabled(false);
    connect(m_accept, &QPushButton::clicked, this, &DistanceRun::writeFactors);
    auto *portHeader
        = new QLabel(twoSensors ? QStringLiteral("Port Sensor Log") : QStringLiteral("Boatspeed Sensor Log"), this);
    auto *starboardHeader = new QLabel(QStringLiteral("Starboard Sensor Log"), this);
    QLabel *rowLabels[3];
    for (int run = 0; run < 3; ++run) {
        rowLabels[run] = new QLabel(QStringLiteral("Run%1:").arg(run + 1), this);
        rowLabels[run]->setFont(font);
    }
    // Labels 0 to 2 hold the port runs and 3 to 5 the starboard runs, matching side * 3 + run in
    // integrate; with one sensor only the first three get the large font.
    for (std::size_t i = 0; i < m_runLabels.size(); ++i) {
        m_runLabels[i] = new QLabel(this);
        if (twoSensors || i < 3)
            m_runLabels[i]->setFont(font);
    }
    m_portFactorLabel = new QLabel(QStringLiteral("Calculated factor Port:"), this);
    m_starboardFactorLabel = new QLabel(QStringLiteral("Calculated factor Starboard:"), this);
    for (QLabel *label : {portHeader, starboardHeader, m_portFactorLabel, m_starboardFactorLabel})
        label->setFont(font);
    // Sample clocks start now so the first value's interval is measured from construction;
    // distance gathered before a run is dropped by startRun.
    m_port.sampleMs = m_starboard.sampleMs = CalibrationClock::nowMs();
    m_port.follow(client, this, &DistanceRun::newValueReceivedPort);
    m_starboard.follow(client, this, &DistanceRun::newValueReceivedSBoard);
    BoatspeedSettings::initImages();
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setPixmap(QPixmap(QStringLiteral(":distance")));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->addWidget(description, 0, 0, 1, 6);
    grid->addWidget(picture, 1, 0, 1, 6);
    grid->setRowMinimumHeight(1, twoSensors ? 300 : 350);
    grid->addWidget(distanceLabel, 2, 0, 1, 3);
    grid->addWidget(m_distance, 2, 3);
    grid->addWidget(unit, 2, 4);
    grid->setRowMinimumHeight(3, 20);
    grid->addWidget(m_start, 4, 0, 2, 2);
    grid->addWidget(m_skip, 4, 3, 2, 2);
    grid->addWidget(portHeader, 6, 1);
    for (int run = 0; run < 3; ++run) {
        grid->addWidget(rowLabels[run], 7 + run, 0);
        grid->addWidget(m_runLabels[run], 7 + run, 1);
        if (twoSensors)
            grid->addWidget(m_runLabels[3 + run], 7 + run, 3);
        else
            m_runLabels[3 + run]->hide();
    }
    grid->setRowMinimumHeight(10, 20);
    grid->addWidget(m_portFactorLabel, 11, 0, 1, 3);
    if (twoSensors) {
        grid->addWidget(starboardHeader, 6, 3);
        grid->addWidget(m_accept, 11, 4);
        grid->addWidget(m_starboardFactorLabel, 12, 0, 1, 3);
    } else {
        starboardHeader->hide();
        m_starboardFactorLabel->hide();
        grid->addWidget(m_accept, 11, 3);
        grid->setRowMinimumHeight(13, 20);
    }
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 14, 0, 1, -1);
    show();
}

void DistanceRun::newValueReceivedPort(double val)
{
    integrate(m_port, 0, val);
}

void DistanceRun::newValueReceivedSBoard(double val)
{
    integrate(m_starboard, 1, val);
}

void DistanceRun::integrate(Log &log, int side, double val)
{
    const qint64 now = CalibrationClock::nowMs();
    // Elapsed time since this log's own last value, so each sensor is integrated on its own
    // intervals.
    const qint64 elapsed = now - log.sampleMs;
    log.sampleMs = now;
    // States 1, 3 and 5 lie between the start and the end of runs 1, 2 and 3.
    const bool underWay = m_state == 1 || m_state == 3 || m_state == 5;
    if (underWay && elapsed > GapMs) {
        // Bridging the gap with this one value would guess the distance.
        qWarning() << "DistanceRun: no boatspeed of sensor" << log.sensor << "for" << elapsed
                   << "ms during a run; the run starts over";
        // Reset first, so values still coming in while the box is open count toward no run.
        skipRun();
        const MenuManager::ModalGuard guard(this);
        BoatspeedSettings::showRunError(QStringLiteral("Error"),
                                        QStringLiteral("Port or Starboard log error, check sensors"));
        return;
    }
    // Rectangle rule on the newest value: 2.5 for 1000 ms adds 2.5 / 1852, about 0.00135 nm.
    log.distance += elapsed * 0.001 * val / MetresPerMile;
    if (underWay)
        m_runLabels[side * 3 + (m_state - 1) / 2]->setText(QString::number(log.distance, 'f', 3)
                                                             + QStringLiteral(" nm"));
}

void DistanceRun::startRun()
{
    // Only what the sensors send from the start on counts.
    m_port.distance = m_starboard.distance = 0.0;
    // Resetting the clocks keeps the time before the start from counting as a gap or as distance.
    m_port.sampleMs = m_starboard.sampleMs = CalibrationClock::nowMs();
}

bool DistanceRun::endRun(int run)
{
    // A sensor that fell silent before the end and never came back is a gap
    // that no later value reveals: its log lacks the distance since.
    const qint64 now = CalibrationClock::nowMs();
    bool silent = false;
    for (const Log *log : {&m_port, &m_starboard}) {
        if (now - log->sampleMs > GapMs) {
            qWarning() << "DistanceRun: no boatspeed of sensor" << log->sensor << "for" << now - log->sampleMs
                       << "ms at the end of a run; the run starts over";
            silent = true;
        }
    }
    // Stored even when the run fails; after the reset a new run 1 overwrites these.
    m_port.runs[run] = m_port.distance;
    m_starboard.runs[run] = m_starboard.distance;
    // Both logs need at least MinLog and neither may have fallen silent.
    if (!silent && m_port.runs[run] >= MinLog && m_starboard.runs[run] >= MinLog)
        return true;
    const MenuManager::ModalGuard guard(this);
    BoatspeedSettings::showRunError(QStringLiteral("Error"), QStringLiteral("Port or Starboard log error, check sensors"));
    // The page closed while the box was open: nothing more to do on it.
    if (!guard.pageClosed())
        skipRun();
    return false;
}

// Returns true for a factor in range; otherwise shows why and, unless the page closed meanwhile,
// starts over.
bool DistanceRun::factorInRange(double factor, const QString &side)
{
    if (factor <= MaxFactor && factor >= MinFactor)
        return true;
    const MenuManager::ModalGuard guard(this);
    BoatspeedSettings::showRunError(
        QStringLiteral("Error %1 Sensor").arg(side),
        QStringLiteral("Calculated Factors out of range, check sensor installation and Calibration Run "
                       "Distance.Problem: %1 Factor is calculated to be %2, which is probably invalid")
            .arg(side)
            .arg(factor));
    if (!guard.pageClosed())
        skipRun();
    return false;
}

void DistanceRun::StartStopClicked()
{
    // Advanced before the switch: skipRun sets -1 so this lands on case 0.
    ++m_state;
    switch (m_state) {
    case 0:
        m_start->setText(QStringLiteral("Start Run 1"));
        break;
    case 1:
        // The distance is fixed at the start of run 1, and the editor stays locked until skipRun.
        m_runDistance = m_distance->value();
        m_distance->setEnabled(false);
        startRun();
        m_start->setText(QStringLiteral("End Run 1"));
        break;
    case 2:
        // On failure endRun has already reset through skipRun, so the button keeps the text that
        // reset gave it.
        if (endRun(0))
            m_start->setText(QStringLiteral("Start Run 2"));
        break;
    case 3:
        startRun();
        m_start->setText(QStringLiteral("End Run 2"));
        break;
    case 4:
        if (endRun(1))
            m_start->setText(QStringLiteral("Start Run 3"));
        break;
    case 5:
        startRun();
        m_start->setText(QStringLiteral("End Run 3"));
        break;
    case 6: {
        if (!endRun(2))
            break;
        m_start->setText(QStringLiteral("Run Finished"));
        m_start->setEnabled(false);
        for (Log *log : {&m_port, &m_starboard})
            log->factor = m_runDistance / (((log->runs[0] + log->runs[2]) * 0.5 + log->runs[1]) * 0.5);
        // The starboard factor is only checked when the port one passes, so at most one box is
        // shown.
        if (!factorInRange(m_port.factor, QStringLiteral("Port"))
            || !factorInRange(m_starboard.factor, QStringLiteral("Starboard")))
            break;
        m_accept->setEnabled(true);
        m_portFactorLabel->setText(QStringLiteral("Calculated factor Port: ")
                                   + QString::number(m_port.factor, 'f', 2));
        m_starboardFactorLabel->setText(QStringLiteral("Calculated factor Starboard: ")
                                        + QString::number(m_starboard.factor, 'f', 2));
        break;
    }
    default:
        m_state = 0;
        m_start->setText(QStringLiteral("Start Run 1"));
        break;
    }
}

void DistanceRun::skipRun()
{
    m_state = -1;
    for (QLabel *label : m_runLabels)
        label->clear();
    m_distance->setEnabled(true);
    m_start->setEnabled(true);
    m_accept->setEnabled(false);
    StartStopClicked();
}

void DistanceRun::writeFactors()
{
    // Writes only after a finished run 3 whose factors passed the range check.
    if (m_state != 6 || !m_accept->isEnabled())
        return;
    const MenuManager::ModalGuard guard(this);
    BoatspeedSettings::writeRunFactors(m_port.sensor, m_port.factor, m_starboard.sensor, m_starboard.factor);
}
