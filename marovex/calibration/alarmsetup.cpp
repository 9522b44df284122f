/*
 * Builds one row per built-in alarm (a name, an OFF/ON box, a threshold editor and a description)
 * and fills it from that alarm's configuration as read from the server. The box shows ON when the
 * configuration holds the key "alarm", and the editor then shows that key's value. Rows are kept
 * in m_rows by alarm index. changeEnabled finds a row by the box's name and updateAlarm finds it
 * by the editor that sent the signal. Both write only to rows that were read from the server.
 */
#include "alarmsetup.h"

#include "configcombobox2.h"
#include "pagereads.h"
#include "serverinterface.h"

#include <QDebug>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>

// The three tables share one index: alarm i has id alarmConfigIDs[i], name alarmNames[i] and
// limits thresholds[i]. The constructor loops over alarmConfigIDs.size(), so thresholds needs at
// least as many entries.
const QVector<int> alarmConfigIDs = {6, 1353, 2};
const QStringList alarmNames
    = {QStringLiteral("Water Depth"), QStringLiteral("Aft Depth"), QStringLiteral("Wind Speed")};

namespace {

struct Threshold
{
    double minimum;
    double maximum;
    double step;
    int decimals;
    const char *suffix;
    // Shown while the alarm is off. Switching the alarm on without editing writes the editor's
    // current value, so Water Depth turned on straight away is written as 10.
    double offValue;
    const char *description;
};

const Threshold thresholds[] = {
    {0, 30, 0.2, 1, " m", 10, "Alarm below Water depth"},
    {0, 30, 0.2, 1, " m", 10, "Alarm below Aft depth"},
    {5, 50, 1, 0, " kn", 30, "High wind speed alarm"},
};

const QString AlarmKey = QStringLiteral("alarm");

} // namespace

AlarmSetup::AlarmSetup(QWidget *parent)
    : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(30);
    auto *help = new QLabel(
        QStringLiteral("Choose to activate one of the built-in alarms below.<br />An active alarm will show "
                       "the corresponding value in RED on all displays.<br />Displays that have context "
                       "switching enabled will switch to the Alarm preset."),
        this);
    help->setWordWrap(true);
    grid->addWidget(help, 0, 0, 1, 4);

    for (int i = 0; i < alarmConfigIDs.size(); ++i) {
        const Threshold &t = thresholds[i];
        Row row;
        row.name = new QLabel(alarmNames.at(i), this);
        row.name->setStyleSheet(QStringLiteral("QLabel{font: 24px;}"));
        bool read = false;
        // read tells whether the configuration came from the server. Only the presence of the key
        // decides ON, not its value.
        const QVariantMap settings = PageReads::config(alarmConfigIDs.at(i), &read);
        const bool on = settings.contains(AlarmKey);

        row.enabled = new ConfigComboBox2(alarmNames.at(i), this);
        row.enabled->addItems({QStringLiteral("OFF"), QStringLiteral("ON")});
        row.enabled->setCurrentIndex(on ? 1 : 0);
        row.threshold = new QDoubleSpinBox(this);
        row.threshold->setEnabled(on);
        row.threshold->setRange(t.minimum, t.maximum);
        row.threshold->setSingleStep(t.step);
        row.threshold->setDecimals(t.decimals);
        row.threshold->setSuffix(QString::fromLatin1(t.suffix));
        // One write when the typing ends, not one per keystroke.
        row.threshold->setKeyboardTracking(false);
        // setRange and setDecimals come before setValue, so a stored value is clamped and rounded
        // to the row's limits. A stored 40 for Water Depth shows as 30.0.
        row.threshold->setValue(on ? settings.value(AlarmKey).toDouble() : t.offValue);
        row.description = new QLabel(QString::fromLatin1(t.description), this);
        row.read = read;
        if (!row.read) {
            // Not the server's state: nothing of this row may be written.
            qWarning().noquote() << "AlarmSetup:" << alarmNames.at(i) << "not read from the server";
            row.enabled->setEnabled(false);
            row.threshold->setEnabled(false);
            row.description->setText(QStringLiteral("not read from the server"));
        }
        // The connections are made after the row is filled, so setting the initial index and value
        // does not write anything back.
        connect(row.enabled, &ConfigComboBox2::valueChangedIndex, this, &AlarmSetup::changeEnabled);
        connect(row.threshold, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &AlarmSetup::updateAlarm);

        grid->addWidget(row.name, i + 1, 0);
        grid->addWidget(row.enabled, i + 1, 1);
        grid->addWidget(row.description, i + 1, 2, Qt::AlignRight);
        grid->addWidget(row.threshold, i + 1, 3);
        m_rows.insert(i, row);
    }
    grid->setColumnMinimumWidth(3, 160);
    // Rows 1 to 3 hold the alarms. The expanding spacer at row 4, column 4 pushes them to the top
    // left.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 4, 4);
}

// index 0 is OFF. It disables the editor and writes an empty QVariant in place of the threshold.
// Any other index enables the editor and writes its current value.
void AlarmSetup::changeEnabled(QString name, int index)
{
    const int i = alarmNames.indexOf(name);
    if (i < 0 || !m_rows.contains(i)) {
        qWarning().noquote() << "AlarmSetup: no alarm named" << name;
        return;
    }
    // Unread rows already have their box disabled. This guard also covers a call made directly or
    // from another signal.
    if (!m_rows.value(i).read)
        return;
    QDoubleSpinBox *threshold = m_rows.value(i).threshold;
    threshold->setEnabled(index != 0);
    if (index != 0)
        ServerInterface::writeConfigSetting(alarmConfigIDs.at(i), "alarm", threshold->value());
    else
        ServerInterface::writeConfigSetting(alarmConfigIDs.at(i), "alarm", QVariant());
}

// A linear scan over the three rows. Nothing is written when the slot is called directly (there is
// no sender) or when the matching row was not read.
void AlarmSetup::updateAlarm(double value)
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (it->threshold == sender() && it->read) {
            ServerInterface::writeConfigSetting(alarmConfigIDs.at(it.key()), "alarm", value);
            return;
        }
    }
}
