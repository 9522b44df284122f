/*
 * Runs a guided two-tack procedure for the mast-head unit's angle offset. The raw reader delivers
 * the sensor's raw angle, and a polled value client delivers the value that fills the TWS labels
 * and quality bars. Both feed only the tack whose run is active, which m_runState selects. The
 * start/stop button walks the state through the start and end of each tack. Ending tack 2 computes
 * -(tack 1 + tack 2) / 2 and shows Accept, which writes that offset as the sensor's correction.
 * Cancel clears the averages and returns to idle.
 */
#include "mhuoffsetwizard.h"

#include "menumanager.h"
#include "rawdataclient.h"
#include "rawdatareader.h"
#include "serverinterface.h"
#include "smalldataclient.h"
#include "windoffsetstore.h"
#include "windwizardparts.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>

#include <cmath>

namespace {

// Passed as the smoothing weight to both the angle average and the TWS average.
constexpr double Alpha = 0.005;
constexpr int RawAwa = 31;

} // namespace

MHUOffsetWizard::MHUOffsetWizard(int sensorId, QWidget *parent)
    : QWidget(parent)
    , m_sensorId(sensorId)
    , m_rawClient(new rawDataClient(this))
    , m_reader(new rawDataReader(m_rawClient))
    , m_valueClient(WindWizardParts::pollValues(this, {ValueRequest(112, 12, 1)}))
{
    using namespace WindWizardParts;
    // Raw angle samples come from the chosen sensor's raw id 31, the same id the offset is later
    // written to.
    m_reader->setSource(m_sensorId, RawAwa);
    connect(m_reader, qOverload<double>(&rawDataReader::newValue), this, &MHUOffsetWizard::newValueReceived);
    connect(m_valueClient, &smallDataClient::ServerValue, this, &MHUOffsetWizard::readData);

    QGridLayout *grid = WindWizardParts::grid(this);
    auto *help = helpText(this,
                          QStringLiteral("To get an correct Mast Head Unit alignment offset, go sailing "
                                         "under steady conditions and prepare to "
                                         "tack upwind. Start with one tack. Press 'Start Tack1 Run' as soon "
                                         "the sails are trimmed and the boat is "
                                         "running at an optimum. Go on for 1-3 minutes. Press 'End Tack1 "
                                         "Run'. Tack now. Press 'Start Tack2 Run' "
                                         "as soon the sails are trimmed and the boat is running at an "
                                         "optimum. Go on for 1-3 minutes. Press 'End "
                                         "Tack2 Run'.You can repeat as many tacks as you want, the result "
                                         "will be calcualted from the last 2 "
                                         "tacks.The calibration software will automatically calculate the "
                                         "correct Mast Head Unit offset. During "
                                         "Calibration Run, make sure the True Wind Speed (TWS) does not "
                                         "change significanty. The TWS Quality "
                                         "indicator should always read more than 70%."));
    grid->addWidget(help, 0, 0, 1, 6);
    grid->addWidget(emptyRow(20), 1, 0);

    m_startStop = new QPushButton(QStringLiteral("Start Tack1 Run"), this);
    m_startStop->setObjectName(QStringLiteral("startStopButton"));
    grid->addWidget(m_startStop, 2, 0, 1, 2);
    m_cancel = new QPushButton(QStringLiteral("Cancel calibration"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->hide();
    grid->addWidget(m_cancel, 2, 2, 1, 2);
    grid->addWidget(emptyRow(20), 3, 0);

    grid->addWidget(label(this, QStringLiteral("Tack Run")), 4, 1);
    grid->addWidget(label(this, QStringLiteral("Tack2 Run")), 4, 2);
    grid->addWidget(label(this, QStringLiteral("Average raw AWA:")), 5, 0);
    grid->addWidget(label(this, QStringLiteral("Average TWS:")), 6, 0);
    const char *awaNames[] = {"tack1Awa", "tack2Awa"};
    const char *twsNames[] = {"tack1Tws", "tack2Tws"};
    const char *barNames[] = {"tack1Quality", "tack2Quality"};
    // Each tack's angle and TWS labels fill one column: tack 1 in column 1, tack 2 in column 2.
    // The bars are placed further down, in rows 8 and 9.
    for (int i = 0; i < 2; ++i) {
        Tack &tack = m_tacks[i];
        tack.awaLabel = label(this, QString(), awaNames[i]);
        tack.twsLabel = label(this, QString(), twsNames[i]);
        grid->addWidget(tack.awaLabel, 5, 1 + i);
        grid->addWidget(tack.twsLabel, 6, 1 + i);
        tack.bar = qualityBar(this, barNames[i]);
    }
    grid->addWidget(emptyRow(20), 7, 0);
    grid->addWidget(label(this, QStringLiteral("TWS Quality Tack1:")), 8, 0, 1, 2);
    grid->addWidget(m_tacks[0].bar, 8, 2, 1, 3);
    grid->addWidget(label(this, QStringLiteral("TWS Quality Tack2:")), 9, 0, 1, 2);
    grid->addWidget(m_tacks[1].bar, 9, 2, 1, 3);
    grid->addWidget(emptyRow(20), 10, 0);
    m_result = label(this, QString(), "resultLabel");
    grid->addWidget(m_result, 11, 0, 1, 3);
    m_accept = new QPushButton(QStringLiteral("Accept Offset"), this);
    m_accept->setObjectName(QStringLiteral("acceptButton"));
    m_accept->hide();
    m_accept->setEnabled(false);
    grid->addWidget(m_accept, 12, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 13, 0, 1,
                  grid->columnCount());

    connect(m_startStop, &QPushButton::clicked, this, &MHUOffsetWizard::StartStopClicked);
    connect(m_cancel, &QPushButton::clicked, this, &MHUOffsetWizard::skipRun);
    connect(m_accept, &QPushButton::clicked, this, &MHUOffsetWizard::writeOffset);

    // Without a sensor the offset could be written nowhere.
    if (m_sensorId < 1) {
        m_startStop->setEnabled(false);
        m_result->setText(QStringLiteral("No wind angle sensor chosen: the offset cannot be calibrated."));
    }
}

// Only states 1 and 3 are active runs. In states 0, 2 and 4 this returns null, so samples that
// arrive between runs are dropped.
MHUOffsetWizard::Tack *MHUOffsetWizard::runningTack()
{
    if (m_runState == 1)
        return &m_tacks[0];
    if (m_runState == 3)
        return &m_tacks[1];
    return nullptr;
}

void MHUOffsetWizard::StartStopClicked()
{
    if (m_sensorId < 1)
        return;
    // The state goes 0 idle, 1 tack 1 running, 2 tack 1 ended, 3 tack 2 running, then 4, which
    // computes and returns to 0. skipRun sets -1, so this increment lands on 0 and the default
    // branch resets the buttons.
    ++m_runState;
    switch (m_runState) {
    case 1:
        m_cancel->show();
        m_startStop->setText(QStringLiteral("End Tack1 Run"));
        break;
    case 2:
        // Accept is enabled only if an earlier pair produced an offset. In that case the new tack
        // 1 is paired with the kept tack 2 angle for an interim result. Tack 2's angle then
        // restarts from zero for its own run.
        if (m_accept->isEnabled()) {
            computeOffset();
            m_tacks[1].awa = 0.0;
            m_tacks[1].awaSamples = 0;
        }
        m_startStop->setText(QStringLiteral("Start Tack2 Run"));
        break;
    case 3:
        m_startStop->setText(QStringLiteral("End Tack2 Run"));
        break;
    case 4: {
        m_accept->show();
        computeOffset();
        m_runState = 0;
        // Tack 2's angle stays for the next pair's first result.
        const double tack2Awa = m_tacks[1].awa;
        const int tack2Samples = m_tacks[1].awaSamples;
        // clearAverages also resets both tacks' TWS and quality; only tack 2's angle and sample
        // count are restored afterwards.
        clearAverages();
        m_tacks[1].awa = tack2Awa;
        m_tacks[1].awaSamples = tack2Samples;
        m_startStop->setText(QStringLiteral("Start Tack1 Run"));
        break;
    }
    default:
        m_runState = 0;
        m_cancel->hide();
        m_startStop->setText(QStringLiteral("Start Tack1 Run"));
        break;
    }
}

void MHUOffsetWizard::computeOffset()
{
    // Each tack needs at least one raw angle. Otherwise the offset is withdrawn, Accept is
    // disabled and the missing tacks are named, for example "No offset: no raw AWA received on
    // Tack2".
    QStringList missing;
    if (m_tacks[0].awaSamples == 0)
        missing << QStringLiteral("Tack1");
    if (m_tacks[1].awaSamples == 0)
        missing << QStringLiteral("Tack2");
    if (!missing.isEmpty()) {
        m_hasOffset = false;
        m_accept->setEnabled(false);
        m_result->setText(
            QStringLiteral("No offset: no raw AWA received on %1").arg(missing.join(QLatin1String(", "))));
        return;
    }
    // The averages count in -180..180, whatever range the sensor sends.
    m_offset = -(WindWizardMath::wrap180(m_tacks[0].awa) + WindWizardMath::wrap180(m_tacks[1].awa)) / 2.0;
    m_hasOffset = true;
    m_accept->setEnabled(true);
    m_result->setText(QStringLiteral("Calculated MHU Offset:") + QString::number(m_offset, 'f', 2));
}

void MHUOffsetWizard::clearAverages()
{
    // Only the stored averages are reset; the labels and bars keep showing their last values until
    // new samples arrive.
    for (Tack &tack : m_tacks) {
        tack.awa = 0.0;
        tack.awaSamples = 0;
        tack.tws = 0.0;
        tack.quality.reset();
    }
}

void MHUOffsetWizard::newValueReceived(double val)
{
    Tack *tack = runningTack();
    // Non-finite raw angles are neither smoothed nor counted.
    if (!tack || !std::isfinite(val))
        return;
    tack->awa = WindWizardMath::smoothAngle(tack->awa, val, Alpha);
    // The count is only tested against zero in computeOffset, to tell whether this tack received
    // any angle.
    ++tack->awaSamples;
    tack->awaLabel->setText(QString::number(tack->awa, 'f', 1));
}

void MHUOffsetWizard::skipRun()
{
    clearAverages();
    // Accept is disabled so that case 2 of the next run skips the interim computation against the
    // cleared tack 2.
    m_runState = -1;
    m_accept->setEnabled(false);
    m_cancel->hide();
    StartStopClicked();
}

void MHUOffsetWizard::writeOffset()
{
    if (!m_hasOffset || m_sensorId < 1)
        return;
    const double offset = m_offset;
    const MenuManager::ModalGuard guard(this);
    // Writes the correction with factor 1.0 and the computed offset on raw id 31. report then
    // receives whether the server holds that same correction, together with the success message.
    ServerInterface::writeSensorCorrection(m_sensorId, RawAwa, 1.0, offset);
    WindOffsetStore::report(WindOffsetStore::sensorCorrectionHeld(m_sensorId, RawAwa, 1.0, offset),
                            QStringLiteral("MHU offset calibration stored!"));
}

void MHUOffsetWizard::readData(Response res)
{
    double v = 0.0;
    // Only replies for value 112 that usableNumber accepts go on; TWS samples outside an active
    // run are dropped below.
    if (res.request.dataId != 112 || !WindWizardMath::usableNumber(res, &v))
        return;
    Tack *tack = runningTack();
    if (!tack)
        return;
    tack->tws = WindWizardMath::smooth(tack->tws, v, Alpha);
    tack->twsLabel->setText(QString::number(tack->tws, 'f', 2));
    tack->quality.add(v);
    const int percent = tack->quality.percent();
    // A negative percent leaves the bar at its last value.
    if (percent >= 0)
        tack->bar->setValue(percent);
}
