/*
 * Runs a two-tack calibration at one point of sail and proposes a true wind angle offset. The
 * client polls TWS (112), uncorrected TWD (118) and TWA (113). readData smooths TWD and TWS into
 * state shared by all kinds, keeps the latest TWA and fills the quality bar of whichever tack is
 * running. Each kind's button steps its own state through five presses (start, end first tack,
 * start second, end second, reset), and the end presses capture the smoothed TWD and the latest
 * TWA. finishRun checks the captures and shows the offset that writeFactors stores.
 */
#include "twaoffsetwizard.h"

#include "menumanager.h"
#include "smalldataclient.h"
#include "windoffsetstore.h"
#include "windwizardparts.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>

namespace {

constexpr double Alpha = 0.005;

struct KindTexts
{
    const char *name;
    const char *afterResult;
    const char *prefix;
    int nominal;
};

// Indexed by Kind, so the rows must stay in the order of the enum. nominal is the angle at which
// an accepted offset is stored.
const KindTexts kindTexts[] = {
    {"Upwind", "Start first Tack (Upwind)", "Suggested offset for Upwind: ", 40},
    {"Reacher", "New Run", "Suggested offset for Reacher: ", 90},
    {"Downwind", "New Run", "Suggested offset for Downwind: ", 135},
};

QString kindText(const char *phase, int kind)
{
    // For example, End first Tack with Reacher gives End first Tack (Reacher).
    return QStringLiteral("%1 (%2)").arg(QLatin1String(phase), QLatin1String(kindTexts[kind].name));
}

} // namespace

TWAOffsetWizard::TWAOffsetWizard(QWidget *parent)
    : QWidget(parent)
    , m_client(WindWizardParts::pollValues(
          this, {ValueRequest(112, 12, 1), ValueRequest(118, 3, 1), ValueRequest(113, 3, 1)}))
{
    using namespace WindWizardParts;
    connect(m_client, &smallDataClient::ServerValue, this, &TWAOffsetWizard::readData);

    QGridLayout *grid = WindWizardParts::grid(this);
    auto *help = helpText(this,
                          QStringLiteral("Start Sailing with race setup on port or starboard tack and press "
                                         "the 'Start first Tack' button. Choose "
                                         "the right button wheter you are sailing upwind (~40 TWA), Reacher "
                                         "(~90 TWA) or downwind (~135 TWA). "
                                         "Always set the proper sails for upwind, reacher or downwind, "
                                         "respectively. Sail steady. You will see the "
                                         "true wind direction,which is a combination of true wind angle and "
                                         "compass heading. Go on until the true "
                                         "wind direction is steady. Press the 'End first Port Tack' button "
                                         "and tack (or gybe on downwind). 'Start "
                                         "second Tack' for the respective course and go on until the true "
                                         "wind direction is steady again. Finish "
                                         "the calibration run by pressing the 'End Calibration Run' Button. "
                                         "You will see both true wind directions "
                                         "for the first and second run and a suggested offset value. Press "
                                         "the 'Accept Suggested Value'  Button "
                                         "to store the calibration offset. Perform an upwind, reacher and "
                                         "downwind run before every race. This "
                                         "provides that the system is well calibrated for the current wind "
                                         "conditions (true wind speed, gradient, "
                                         "upwash, mast twist and other errors)."));
    help->setStyleSheet(QStringLiteral("font:15px"));
    grid->addWidget(help, 0, 0, 1, 7);
    grid->addWidget(emptyRow(20), 1, 0);

    const char *buttonNames[] = {"upwindButton", "reacherButton", "downwindButton"};
    // Relies on Upwind to Downwind being 0 to 2: the buttons land in columns 0, 2 and 4, each two
    // columns wide.
    for (int kind = Upwind; kind <= Downwind; ++kind) {
        auto *button = new QPushButton(kindText("Start first Tack", kind), this);
        button->setObjectName(QLatin1String(buttonNames[kind]));
        grid->addWidget(button, 2, 2 * kind, 1, 2);
        m_kinds[kind].button = button;
    }
    connect(m_kinds[Upwind].button, &QPushButton::clicked, this, &TWAOffsetWizard::StartStopUpwindClicked);
    connect(m_kinds[Reacher].button, &QPushButton::clicked, this, &TWAOffsetWizard::StartStopReacherClicked);
    connect(m_kinds[Downwind].button, &QPushButton::clicked, this,
            &TWAOffsetWizard::StartStopDownwindClicked);
    grid->addWidget(emptyRow(20), 3, 0);

    grid->addWidget(label(this, QStringLiteral("First Tack")), 4, 2, 1, 3);
    grid->addWidget(label(this, QStringLiteral("Second Tack")), 4, 5, 1, 3);
    grid->addWidget(label(this, QStringLiteral("Average uncorrected TWD:")), 6, 0, 1, 2);
    m_twdTexts[0] = label(this, QString(), "firstTwd");
    m_twdTexts[1] = label(this, QString(), "secondTwd");
    grid->addWidget(m_twdTexts[0], 6, 2, 1, 3);
    grid->addWidget(m_twdTexts[1], 6, 5, 1, 3);
    grid->addWidget(emptyRow(20), 7, 0);
    const char *barNames[] = {"firstQuality", "secondQuality"};
    for (int i = 0; i < 2; ++i) {
        m_bars[i] = qualityBar(this, barNames[i]);
    }
    grid->addWidget(label(this, QStringLiteral("TWS Quality Port:")), 8, 0, 1, 2);
    grid->addWidget(m_bars[0], 8, 2, 1, 3);
    grid->addWidget(label(this, QStringLiteral("TWS Quality Starboard:")), 9, 0, 1, 2);
    grid->addWidget(m_bars[1], 9, 2, 1, 3);
    grid->addWidget(emptyRow(40), 10, 0);
    m_result = label(this, QString(), "resultLabel");
    grid->addWidget(m_result, 11, 0, 1, 4);
    m_accept = new QPushButton(QStringLiteral("Accept Offset"), this);
    m_accept->setObjectName(QStringLiteral("acceptButton"));
    // Hidden until finishRun produces an offset.
    m_accept->hide();
    grid->addWidget(m_accept, 11, 4, 1, 2);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 11, 0, 1, 5);
    connect(m_accept, &QPushButton::clicked, this, &TWAOffsetWizard::writeFactors);
}

void TWAOffsetWizard::StartStopUpwindClicked()
{
    pressed(Upwind);
}

void TWAOffsetWizard::StartStopReacherClicked()
{
    pressed(Reacher);
}

void TWAOffsetWizard::StartStopDownwindClicked()
{
    pressed(Downwind);
}

void TWAOffsetWizard::skipRun() { }

bool TWAOffsetWizard::anyState(int state) const
{
    for (const KindState &kind : m_kinds) {
        if (kind.state == state)
            return true;
    }
    return false;
}

void TWAOffsetWizard::pressed(Kind kind)
{
    KindState &k = m_kinds[kind];
    // The switch acts on the incremented state, so a kind's first press runs case 1 and its fifth
    // press runs the reset.
    ++k.state;
    switch (k.state) {
    case 1:
        // While a run is between its first press and its result, the other kinds' buttons are
        // hidden; finishRun shows them again.
        for (int other = Upwind; other <= Downwind; ++other) {
            if (other != kind)
                m_kinds[other].button->hide();
        }
        k.button->setText(kindText("End first Tack", kind));
        break;
    case 2:
        // The direction at this press belongs to the first tack. The TWA kept in m_first later
        // tells which side of the wind that tack was sailed on.
        k.firstTwd = m_twd;
        m_first = {m_latestTwa, m_haveTwd, m_haveTwa};
        k.button->setText(kindText("Start second Tack", kind));
        break;
    case 3:
        k.button->setText(kindText("End second Tack", kind));
        break;
    case 4:
        k.secondTwd = m_twd;
        m_second = {m_latestTwa, m_haveTwd, m_haveTwa};
        finishRun(kind);
        k.button->setText(QLatin1String(kindTexts[kind].afterResult));
        break;
    // Fifth press: clears the result and all shared readings, so the next run averages TWD and TWS
    // up from zero instead of continuing from the last run's values.
    default:
        k.state = 0;
        m_accept->hide();
        m_result->clear();
        m_twd = 0.0;
        m_tws = 0.0;
        m_haveTwd = false;
        m_haveTws = false;
        m_haveTwa = false;
        m_quality[0].reset();
        m_quality[1].reset();
        m_first = Capture();
        m_second = Capture();
        k.button->setText(kindText("Start first Tack", kind));
        break;
    }
}

void TWAOffsetWizard::finishRun(Kind kind)
{
    const KindState &k = m_kinds[kind];
    for (const KindState &other : m_kinds)
        other.button->show();

    QString missing;
    // Checked in this order, and the first failure gives the message. TWS only has to have arrived
    // at some point, and a TWA of exactly 0 at either press fails the tack check, since only
    // strictly opposite signs pass.
    if (!m_first.hasTwd || !m_second.hasTwd)
        missing = QStringLiteral("no uncorrected TWD received");
    else if (!m_haveTws)
        missing = QStringLiteral("no TWS received");
    else if (!m_first.hasTwa || !m_second.hasTwa)
        missing = QStringLiteral("no wind angle received");
    else if (!((m_first.twa > 0 && m_second.twa < 0) || (m_first.twa < 0 && m_second.twa > 0)))
        missing = QStringLiteral("both tacks ended on the same side of the wind, no tack was sailed");
    if (!missing.isEmpty()) {
        m_hasResult = false;
        m_accept->hide();
        m_result->setText(QStringLiteral("No suggested offset: ") + missing);
        return;
    }

    // Half the direction on the negative-angle tack minus that on the
    // positive-angle tack, the shorter way round.
    const double difference = m_first.twa > 0 ? k.secondTwd - k.firstTwd : k.firstTwd - k.secondTwd;
    // For example, a first tack at TWA +40 with TWD 200 and a second TWD of 190 gives 190 - 200 =
    // -10, an offset of -5 if wrap180 leaves -10 as it is.
    m_offset = WindWizardMath::wrap180(difference) / 2.0;
    m_nominalTwa = kindTexts[kind].nominal;
    // The class is taken from the smoothed TWS at the moment of the final press.
    m_twsClass = WindWizardMath::twsClass(m_tws);
    m_hasResult = true;
    // The offset shows two decimals and the integer class one decimal, as in -5.00 at 12.0 kn TWS.
    m_result->setText(QLatin1String(kindTexts[kind].prefix) + QString::number(m_offset, 'f', 2)
                      + QStringLiteral(" at ") + QString::number(double(m_twsClass), 'f', 1)
                      + QStringLiteral(" kn TWS"));
    m_accept->show();
}

QString TWAOffsetWizard::twdText() const
{
    return QString::number(m_twd, 'f', 1) + QStringLiteral(" at ") + QString::number(m_tws, 'f', 1)
        + QStringLiteral("kn TWS");
}

void TWAOffsetWizard::writeFactors()
{
    // Nothing is stored unless a finished run produced an offset.
    if (!m_hasResult)
        return;
    const MenuManager::ModalGuard guard(this);
    WindOffsetStore::storeCorrectionPoint("TWA", m_twsClass, m_nominalTwa, m_offset);
}

void TWAOffsetWizard::readData(Response res)
{
    double v = 0.0;
    // Readings that are not usable numbers are dropped before any flag is set, so they never count
    // as received.
    if (!WindWizardMath::usableNumber(res, &v))
        return;
    switch (res.request.dataId) {
    case 118:
        // TWD goes through angle smoothing and wrap360 because it is a direction; TWS below uses
        // plain smoothing.
        m_twd = WindWizardMath::wrap360(WindWizardMath::smoothAngle(m_twd, v, Alpha));
        m_haveTwd = true;
        // The first label follows TWD while any kind is in state 1 and the second while any kind
        // is in state 3. In other states both keep their last text.
        if (anyState(1))
            m_twdTexts[0]->setText(twdText());
        if (anyState(3))
            m_twdTexts[1]->setText(twdText());
        break;
    case 112:
        m_tws = WindWizardMath::smooth(m_tws, v, Alpha);
        m_haveTws = true;
        // Tack 0 collects raw TWS while any kind is in state 1, and tack 1 while any kind is in
        // state 3. A negative percent leaves the bar unchanged.
        for (int tack = 0; tack < 2; ++tack) {
            if (!anyState(tack == 0 ? 1 : 3))
                continue;
            m_quality[tack].add(v);
            const int percent = m_quality[tack].percent();
            if (percent >= 0)
                m_bars[tack]->setValue(percent);
        }
        break;
    case 113:
        // TWA is not smoothed; only the latest reading is kept, for the capture at the end of a
        // tack.
        m_latestTwa = v;
        m_haveTwa = true;
        break;
    default:
        break;
    }
}
