/*
 * Builds the start time dialog and sends the chosen countdown to the server as seconds through
 * triggerStartTimer. The eight preset buttons come from a loop over presetMinutes and presetSlots,
 * whose entries pair up by index; Start adds up the four spin boxes instead. startSeconds is the
 * only path to the server and closes the dialog after the call, whatever it returned. resizeEvent
 * places every child by hand from the window size.
 */
#include "startsettimewidget.h"

#include "serverinterface.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

// This order names and labels the buttons, pairs them with presetSlots and decides their places in
// resizeEvent.
constexpr int presetMinutes[8] = {15, 10, 8, 5, 4, 3, 2, 1};

} // namespace

StartSetTimeWidget::StartSetTimeWidget(QWidget *parent)
    : QWidget(parent)
{
    setStyleSheet(QStringLiteral("QLabel{ font-size:25px; } QPushButton{ background:#7272fc; font-size:25px; "
                                 "}QSpinBox{ font-size:60px; "
                                 "border-width: 2px; } QSpinBox::up-button { height: 98px; } "
                                 "QSpinBox::down-button { height: 98px; }"));

    // Must stay in the order of presetMinutes: entry i is the slot of the button labelled
    // presetMinutes[i].
    void (StartSetTimeWidget::*const presetSlots[8])() = {
        &StartSetTimeWidget::start15, &StartSetTimeWidget::start10, &StartSetTimeWidget::start8,
        &StartSetTimeWidget::start5,  &StartSetTimeWidget::start4,  &StartSetTimeWidget::start3,
        &StartSetTimeWidget::start2,  &StartSetTimeWidget::start1,
    };
    for (int i = 0; i < 8; ++i) {
        auto *button = new QPushButton(QStringLiteral("%1min").arg(presetMinutes[i]), this);
        button->setObjectName(QStringLiteral("start%1").arg(presetMinutes[i]));
        connect(button, &QPushButton::clicked, this, presetSlots[i]);
        m_presets[i] = button;
    }

    // Each maximum equals one unit of the next larger box, so 60 minutes add as much as 1 hour;
    // the minutes start at 5.
    m_dayBox = addBox("dayBox", 8, 0);
    m_hourBox = addBox("hourBox", 24, 0);
    m_minuteBox = addBox("minuteBox", 60, 5);
    m_secondBox = addBox("secondBox", 60, 0);
    // Only the seconds wrap, so stepping up from 60 goes back to 0.
    m_secondBox->setWrapping(true);

    m_labels[0] = addLabel(QStringLiteral("Days"));
    m_labels[1] = addLabel(QStringLiteral("Hours"));
    m_labels[2] = addLabel(QStringLiteral("Minutes"));
    m_labels[3] = addLabel(QStringLiteral("Seconds"));

    m_startButton = new QPushButton(QStringLiteral("Start"), this);
    m_startButton->setObjectName(QStringLiteral("startButton"));
    m_startButton->setStyleSheet(QStringLiteral("QPushButton{background:#29a729; font-size:40px}"));
    connect(m_startButton, &QPushButton::clicked, this, &StartSetTimeWidget::startTime);

    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setStyleSheet(QStringLiteral("QPushButton{background:white; font-size:40px}"));
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);

    setWindowModality(Qt::ApplicationModal);
}

QSpinBox *StartSetTimeWidget::addBox(const char *name, int maximum, int value)
{
    auto *box = new QSpinBox(this);
    box->setObjectName(QLatin1String(name));
    box->setFocusPolicy(Qt::NoFocus);
    box->setRange(0, maximum);
    box->setValue(value);
    return box;
}

QLabel *StartSetTimeWidget::addLabel(const QString &text)
{
    auto *label = new QLabel(text, this);
    label->show();
    return label;
}

QPushButton *StartSetTimeWidget::presetButton(int minutes) const
{
    for (int i = 0; i < 8; ++i) {
        if (presetMinutes[i] == minutes)
            return m_presets[i];
    }
    // A minute count with no preset, such as 6, gives nullptr.
    return nullptr;
}

void StartSetTimeWidget::start15()
{
    startSeconds(900);
}

void StartSetTimeWidget::start10()
{
    startSeconds(600);
}

void StartSetTimeWidget::start8()
{
    startSeconds(480);
}

void StartSetTimeWidget::start5()
{
    startSeconds(300);
}

void StartSetTimeWidget::start4()
{
    startSeconds(240);
}

void StartSetTimeWidget::start3()
{
    startSeconds(180);
}

void StartSetTimeWidget::start2()
{
    startSeconds(120);
}

void StartSetTimeWidget::start1()
{
    startSeconds(60);
}

void StartSetTimeWidget::startSeconds(int sec)
{
    ServerInterface::callServer("triggerStartTimer", {{QStringLiteral("seconds"), sec}});
    close();
}

void StartSetTimeWidget::startTime()
{
    // E.g. 0 days, 1 hour, 5 minutes and 30 seconds give 3600 + 300 + 30 = 3930; the largest sum,
    // with every box at its maximum, is 691200 + 86400 + 3600 + 60 = 781260 and fits an int.
    startSeconds(m_dayBox->value() * 86400 + m_hourBox->value() * 3600 + m_minuteBox->value() * 60
                 + m_secondBox->value());
}

void StartSetTimeWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // r is a tenth of the height for each preset row; c is a quarter of the width less 50 px of
    // gaps, and the columns step by c + 10, so a width of 850 gives c = 200 and columns at 10,
    // 220, 430 and 640.
    const int r = h / 10;
    const int c = (w - 50) / 4;
    const int k = (w - 50) / 2;
    const int q = int(0.75 * (w - 50) + 40);
    const int q2 = int(0.75 * (w - 50) + 45);
    const int columns[4] = {10, c + 20, k + 30, q};
    const int labelColumns[4] = {15, c + 25, k + 35, q2};

    // Presets fill the columns in pairs, top row first: 15 and 10 minutes share the first column
    // and 1 minute ends at the bottom of the fourth.
    for (int i = 0; i < 8; ++i)
        m_presets[i]->setGeometry(columns[i / 2], i % 2 == 0 ? 10 : r + 20, c, r);
    QSpinBox *const boxes[4] = {m_dayBox, m_hourBox, m_minuteBox, m_secondBox};
    for (int i = 0; i < 4; ++i) {
        m_labels[i]->setGeometry(labelColumns[i], h / 5 + 65, c, 35);
        boxes[i]->setGeometry(columns[i], h / 5 + 100, c, h / 6);
    }
    // Start and Cancel share the bottom third of the window, each half the width less 20 px.
    m_startButton->setGeometry(10, h - h / 3 - 5, w / 2 - 20, h / 3);
    m_cancelButton->setGeometry(w / 2 + 10, h - h / 3 - 5, w / 2 - 20, h / 3);
}
