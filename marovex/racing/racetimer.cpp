/*
 * A value element that tracks the start countdown from server polls and adds four buttons to
 * start, kill, sync and roll over the start timer. readData2 stores the latest valid countdown
 * with the time it arrived. currentRemainingSeconds hands that value out only while
 * RacingMath::isCurrent accepts its age. Sync and rollover derive new start seconds from it and
 * send them with triggerStartTimer. Kill sends killStartTimer after a confirmation window.
 */
#include "racetimer.h"

#include "racingmath.h"
#include "startsettimewidget.h"

#include "calibrationclock.h"
#include "serverinterface.h"
#include "smalldataclient.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

// Kept outside the class so the confirmation window can still send it after the timer is gone.
void sendKillStartTimer()
{
    ServerInterface::callServer("killStartTimer", QVariantMap());
}

void sendStartTime(int seconds)
{
    ServerInterface::callServer("triggerStartTimer", {{QStringLiteral("seconds"), seconds}});
}

} // namespace

RaceTimer::RaceTimer(smallDataClient *client, QWidget *parent)
    : Value(client, parent)
    , m_remainingSeconds(RacingMath::NoCountdown)
    , m_timerRequest(176, 0, 0)
{
    // The buttons are children of the parent, not of this element, so setGeometry places them in
    // the parent's coordinates.
    m_startButton = addButton(QStringLiteral("Start"), "startButton",
                              QStringLiteral("QPushButton{background-color:#29a729;}"), parent);
    connect(m_startButton, &QPushButton::pressed, this, &RaceTimer::sendStart);
    m_killButton = addButton(QStringLiteral("Kill"), "killButton",
                             QStringLiteral("QPushButton{background-color:#fc6262;}"), parent);
    connect(m_killButton, &QPushButton::clicked, this, &RaceTimer::killStartDialog);
    m_syncButton = addButton(QStringLiteral("Sync"), "syncButton",
                             QStringLiteral("QPushButton{background-color:#fcb947;}"), parent);
    connect(m_syncButton, &QPushButton::clicked, this, &RaceTimer::syncStart);
    m_rolloverButton = addButton(QStringLiteral("Rollover\n5min"), "rolloverButton",
                                 QStringLiteral("QPushButton{background-color:#7272fc;}"), parent);
    connect(m_rolloverButton, &QPushButton::clicked, this, &RaceTimer::rolloverStart);

    // Without a client no countdown arrives, and every query reports no countdown.
    if (client) {
        client->addValueRequest(m_timerRequest);
        connect(client, &smallDataClient::ServerValue, this, &RaceTimer::readData2);
    }
}

QPushButton *RaceTimer::addButton(const QString &text, const char *name, const QString &styleSheet,
                                  QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setStyleSheet(styleSheet);
    return button;
}

// The buttons sit 90 pixels apart, counted from the right edge. With x 0 and w 800 they start at
// 440, 530, 620 and 710, each 50 high and 6 below y.
void RaceTimer::setGeometry(int x, int y, int w, int h)
{
    AbstractElement::setGeometry(x, y, w, h);
    const int right = x + w;
    m_startButton->setGeometry(right - 360, y + 6, m_buttonWidth, 50);
    m_killButton->setGeometry(right - 270, y + 6, m_buttonWidth, 50);
    m_syncButton->setGeometry(right - 180, y + 6, m_buttonWidth, 50);
    m_rolloverButton->setGeometry(right - 90, y + 6, m_buttonWidth + 6, 50);
}

void RaceTimer::readData2(const Response &res)
{
    // Replies to other requests of the same client are ignored.
    if (res.request != m_timerRequest)
        return;
    // No data clears the countdown but keeps the last time stamp.
    if (res.status == Response::NoData) {
        m_remainingSeconds = RacingMath::NoCountdown;
        return;
    }
    const int seconds = RacingMath::countdownSeconds(res.value);
    if (seconds == RacingMath::NoCountdown) {
        // Once per run of such replies: they come every poll.
        if (!m_reportedBadValue)
            qWarning() << "RaceTimer: start countdown" << res.value
                       << "is no number of seconds, taken as no value";
        m_reportedBadValue = true;
        m_remainingSeconds = RacingMath::NoCountdown;
        return;
    }
    // A valid reply ends the run of bad values, so the next bad one is reported again.
    m_reportedBadValue = false;
    m_remainingSeconds = seconds;
    m_valuedAtMs = CalibrationClock::nowMs();
}

int RaceTimer::currentRemainingSeconds() const
{
    // A stored countdown that RacingMath::isCurrent judges too old also counts as none.
    if (m_remainingSeconds == RacingMath::NoCountdown
        || !RacingMath::isCurrent(m_valuedAtMs, CalibrationClock::nowMs()))
        return RacingMath::NoCountdown;
    return m_remainingSeconds;
}

void RaceTimer::sendStart()
{
    // The dialog has no parent and deletes itself when closed.
    auto *dialog = new StartSetTimeWidget(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setGeometry(100, 100, 800, 600);
    dialog->show();
}

void RaceTimer::killStartDialog()
{
    // The window is parentless, modal and deleted on close; its buttons get the window as parent
    // through the layout.
    auto *window = new QWidget;
    window->setObjectName(QStringLiteral("killStartWindow"));
    window->setWindowModality(Qt::ApplicationModal);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setGeometry(100, 100, 300, 160);
    window->setStyleSheet(QStringLiteral("QLabel{ font-size:25px; } QPushButton{ font-size:40px; }"));
    window->show();

    auto *layout = new QGridLayout(window);
    layout->setSpacing(15);
    auto *question = new QLabel(QStringLiteral("Kill Start Timer?"));
    question->setAlignment(Qt::AlignCenter);
    layout->addWidget(question, 0, 0, 1, 2);
    auto *yes = new QPushButton(QStringLiteral("Yes"));
    yes->setObjectName(QStringLiteral("yesButton"));
    yes->setStyleSheet(QStringLiteral("QPushButton{background-color:#fc6262}"));
    yes->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(yes, 1, 0);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(cancel, 1, 1);

    // The window outlives the page when the page is removed meanwhile: the
    // confirmed kill then goes out without it.
    connect(yes, &QPushButton::clicked, window, [timer = QPointer<RaceTimer>(this), window] {
        if (timer)
            timer->killStart();
        else
            sendKillStartTimer();
        window->close();
    });
    // Cancel closes, and so deletes, the window without sending anything.
    connect(cancel, &QPushButton::clicked, window, &QWidget::close);
}

void RaceTimer::killStart()
{
    sendKillStartTimer();
}

void RaceTimer::syncStart()
{
    // A start time is sent only when RacingMath::syncSeconds returns a value; otherwise the press
    // just logs a debug line.
    if (const std::optional<int> seconds = RacingMath::syncSeconds(currentRemainingSeconds()))
        sendStartTime(*seconds);
    else
        qDebug() << "RaceTimer: no current countdown within a day to sync";
}

void RaceTimer::rolloverStart()
{
    // Rollover works the same way with RacingMath::rolloverSeconds.
    if (const std::optional<int> seconds = RacingMath::rolloverSeconds(currentRemainingSeconds()))
        sendStartTime(*seconds);
    else
        qDebug() << "RaceTimer: no current countdown to roll over";
}
