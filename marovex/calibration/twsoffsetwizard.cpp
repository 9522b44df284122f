/*
 * Collects a true wind speed offset from two runs. The client polls TWS (112), optimum TWA (151)
 * and actual TWA (114), and readData smooths the TWS and shows the live values. The store button
 * steps through a three-state cycle: store upwind TWS, store downwind TWS and compute the offset,
 * then reset. readData and the button handler share m_tws, m_haveTws and m_actualTwa, and each
 * press takes a snapshot of them. writeFactors does anything only after a state-2 press that had
 * TWS on both runs, and it range-checks the point before handing it to WindOffsetStore.
 */
#include "twsoffsetwizard.h"

#include "menumanager.h"
#include "smalldataclient.h"
#include "windoffsetstore.h"
#include "windwizardparts.h"
#include "windwizardmath.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <cmath>

namespace {

// Weight passed to WindWizardMath::smooth with every TWS reading that readData accepts.
constexpr double Alpha = 0.05;

// Modal information box with only a Cancel button; exec() blocks until the user closes it, so each
// refusal in writeFactors waits for acknowledgement.
void refuse(const QString &text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Calibration Offset"), text,
                    QMessageBox::Cancel);
    box.exec();
}

} // namespace

// The three polled ids are exactly the ones readData switches on; any other id reaching readData
// is ignored there.
TWSOffsetWizard::TWSOffsetWizard(QWidget *parent)
    : QWidget(parent)
    , m_client(WindWizardParts::pollValues(
          this, {ValueRequest(112, 12, 1), ValueRequest(151, 3, 1), ValueRequest(114, 3, 1)}))
{
    using namespace WindWizardParts;
    connect(m_client, &smallDataClient::ServerValue, this, &TWSOffsetWizard::readData);

    QGridLayout *grid = WindWizardParts::grid(this);
    auto *help = helpText(
        this,
        QStringLiteral(
            "Sail upwind at the optimum TWA. As soon as the conditions are steady, press 'Store Upwind "
            "TWS'. Bear away quickly to your optimum downwind angle. Wait for the boat to go steady again "
            "and press 'Store Downwind TWS'. The difference in TWS on upwind and downwind course can be "
            "added to the TWS calibration table. (The optimum TWA is only shown if polar data is "
            "available.)"));
    // The help text spans all six columns; the run labels below use columns 1–3 for upwind and 4–6
    // for downwind.
    grid->addWidget(help, 0, 0, 1, 6);
    grid->addWidget(emptyRow(20), 1, 0);
    m_store = new QPushButton(QStringLiteral("Store Upwind TWS"), this);
    m_store->setObjectName(QStringLiteral("storeButton"));
    grid->addWidget(m_store, 2, 0, 1, 2);
    grid->addWidget(emptyRow(20), 3, 0);
    grid->addWidget(label(this, QStringLiteral("Upwind Run")), 4, 1, 1, 3);
    grid->addWidget(label(this, QStringLiteral("Downwind Run")), 4, 4, 1, 3);
    grid->addWidget(label(this, QStringLiteral("Average TWS:")), 6, 0, 1, 1);
    m_upwindText = label(this, QString(), "upwindTws");
    m_downwindText = label(this, QString(), "downwindTws");
    grid->addWidget(m_upwindText, 6, 1, 1, 3);
    grid->addWidget(m_downwindText, 6, 4, 1, 3);
    grid->addWidget(emptyRow(20), 7, 0);
    m_actualText = label(this, QString(), "actualTwa");
    m_optimumText = label(this, QString(), "optimumTwa");
    grid->addWidget(m_actualText, 8, 0, 1, 3);
    grid->addWidget(m_optimumText, 9, 0, 1, 3);
    grid->addWidget(emptyRow(40), 10, 0);
    m_result = label(this, QString(), "resultLabel");
    grid->addWidget(m_result, 11, 0, 1, 4);
    m_accept = new QPushButton(QStringLiteral("Accept Offset"), this);
    m_accept->setObjectName(QStringLiteral("acceptButton"));
    // Stays hidden until a state-2 press yields a result, and the reset hides it again, so Accept
    // is only clickable while m_hasResult is true.
    m_accept->hide();
    grid->addWidget(m_accept, 11, 4, 1, 2);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 11, 0, 1, 5);

    // The store button drives the whole state cycle; Accept only calls writeFactors, which checks
    // m_hasResult itself.
    connect(m_store, &QPushButton::clicked, this, &TWSOffsetWizard::StartStopUpwindClicked);
    connect(m_accept, &QPushButton::clicked, this, &TWSOffsetWizard::writeFactors);
}

// Formats a stored speed with two decimals, e.g. 8.5 gives "8.50 kn"; without any reading the
// label says so instead of showing the 0.0 default.
QString TWSOffsetWizard::storedText(double knots, bool received) const
{
    return received ? QString::number(knots, 'f', 2) + QStringLiteral(" kn")
                    : QStringLiteral("no TWS received");
}

void TWSOffsetWizard::StartStopUpwindClicked()
{
    // Cycle 0 → 1 → 2 → 0: from the initial state 0 the first press stores upwind, the second
    // stores downwind, the third resets.
    m_state = (m_state + 1) % 3;
    qDebug() << "TWSOffsetWizard state" << m_state;
    switch (m_state) {
    case 1:
        // Snapshot of the smoothed TWS at the moment of the press; m_upwindReceived keeps whether
        // any TWS had arrived since the last reset, because m_haveTws is not cleared here.
        m_upwindTws = m_tws;
        m_upwindReceived = m_haveTws;
        m_upwindText->setText(storedText(m_upwindTws, m_upwindReceived));
        m_store->setText(QStringLiteral("Store Downwind TWS"));
        break;
    case 2:
        m_downwindTws = m_tws;
        // Downwind has no flag of its own: m_haveTws is checked directly, and it only turns false
        // again on reset.
        m_downwindText->setText(storedText(m_downwindTws, m_haveTws));
        m_store->setText(QStringLiteral("New Run"));
        // Without TWS on either run no offset is computed; m_difference and m_downwindTwa keep
        // their old values, and Accept stays hidden.
        if (!m_upwindReceived || !m_haveTws) {
            m_hasResult = false;
            m_result->setText(QStringLiteral("No suggested offset: no TWS received"));
            break;
        }
        // Upwind minus downwind, e.g. 14.20 − 15.00 = −0.80; writeFactors only accepts −10..0, so
        // the downwind run must show the same or a higher TWS.
        m_difference = m_upwindTws - m_downwindTws;
        // The signed actual TWA at the press made positive, so port and starboard give the same
        // table angle, e.g. −150 becomes 150.
        m_downwindTwa = std::fabs(m_actualTwa);
        m_hasResult = true;
        // E.g. "Suggested offset for 150 TWA and 14.20 kn TWS: -0.80"; the angle is shown rounded
        // to whole degrees but stored unrounded.
        m_result->setText(QStringLiteral("Suggested offset for ") + QString::number(m_downwindTwa, 'f', 0)
                          + QStringLiteral(" TWA and ") + QString::number(m_upwindTws, 'f', 2)
                          + QStringLiteral(" kn TWS: ") + QString::number(m_difference, 'f', 2));
        m_accept->show();
        break;
    default:
        m_accept->hide();
        m_result->clear();
        m_hasResult = false;
        // The smoothed TWS restarts from 0 and m_haveTws drops, so the next upwind store needs at
        // least one fresh reading; the stored run values are kept until overwritten.
        m_tws = 0.0;
        m_haveTws = false;
        m_actualTwa = 0.0;
        m_optimumTwa = 0.0;
        m_store->setText(QStringLiteral("Store Upwind TWS"));
        break;
    }
}

void TWSOffsetWizard::writeFactors()
{
    // Accept is a no-op unless the last state-2 press produced a result.
    if (!m_hasResult)
        return;
    // Each way out ends in a box.
    const MenuManager::ModalGuard guard(this);
    // Snaps the upwind TWS to the nearest multiple of 5 kn: 12.4 gives round(2.48) = 2 → 10 kn,
    // and 12.6 gives round(2.52) = 3 → 15 kn.
    const int classInteger = int(std::round(m_upwindTws / 5.0));
    const double twsClass = classInteger * 5.0;
    const QString tail = QStringLiteral("\n No calibration points stored.");
    // Classes from 0 to 35 kn pass; 38 kn gives round(7.6) = 8 → 40 and is refused, and only a TWS
    // below −2.5 makes the class integer negative.
    if (classInteger < 0 || twsClass > 35.0) {
        refuse(QStringLiteral("Value TWS out of range: ") + QString::number(twsClass, 'f', 1)
               + QStringLiteral("kn") + tail);
        return;
    }
    // The margin above 80 means an angle of exactly 80 is refused too, so only angles above 80 can
    // be stored.
    if (m_downwindTwa < 80.000001) {
        refuse(QStringLiteral("Value TWA must not be below 80, is: ") + QString::number(m_downwindTwa, 'f', 1)
               + tail);
        return;
    }
    // Non-finite offsets are rejected, and so is a positive one (upwind TWS higher than downwind)
    // or one below −10 kn.
    if (!std::isfinite(m_difference) || m_difference < -10.0 || m_difference > 0.0) {
        refuse(QStringLiteral("Calculated offset out of range: ") + QString::number(m_difference, 'f', 1)
               + tail);
        return;
    }
    // All three travel as numbers.
    WindOffsetStore::storeCorrectionPoint("TWS", twsClass, m_downwindTwa, m_difference);
}

// Readings that WindWizardMath::usableNumber rejects change nothing, neither the state nor the
// labels.
void TWSOffsetWizard::readData(Response res)
{
    double v = 0.0;
    if (!WindWizardMath::usableNumber(res, &v))
        return;
    switch (res.request.dataId) {
    case 112:
        // Every usable reading folds into the running value, and that running value is what the
        // store presses take.
        m_tws = WindWizardMath::smooth(m_tws, v, Alpha);
        m_haveTws = true;
        // The live speed goes to the label of the run being collected: upwind before the first
        // press, downwind before the second. In state 2 both labels keep the stored values.
        if (m_state == 0)
            m_upwindText->setText(QString::number(m_tws, 'f', 2) + QStringLiteral(" kn"));
        else if (m_state == 1)
            m_downwindText->setText(QString::number(m_tws, 'f', 2) + QStringLiteral(" kn"));
        break;
    case 114:
        // Kept signed here; the absolute value is taken only when the downwind run is stored.
        m_actualTwa = v;
        m_actualText->setText(QStringLiteral("Actual True Wind Angle: ") + QString::number(v, 'f', 1));
        break;
    case 151:
        // Shown only as a guide for steering; the offset computation never reads it.
        m_optimumTwa = v;
        m_optimumText->setText(QStringLiteral("Actual Optimum True Wind Angle (Polar): ")
                               + QString::number(v, 'f', 1));
        break;
    default:
        break;
    }
}
