#pragma once

#include <QMap>
#include <QStringList>
#include <QVector>
#include <QWidget>

class ConfigComboBox2;
class QDoubleSpinBox;
class QLabel;

// The server's built-in alarms, in the same order as their names.
extern const QVector<int> alarmConfigIDs;
extern const QStringList alarmNames;

// The page "alarms": switches the server's built-in alarms on and off and
// sets their thresholds. An alarm is the key "alarm" of its configuration:
// present with the threshold means on, absent means off. A row whose
// configuration could not be read stays disabled, so that nothing is written
// over what the server holds.
class AlarmSetup : public QWidget
{
    Q_OBJECT
public:
    explicit AlarmSetup(QWidget *parent);

    struct Row
    {
        QLabel *name = nullptr;
        ConfigComboBox2 *enabled = nullptr;
        QDoubleSpinBox *threshold = nullptr;
        QLabel *description = nullptr;
        bool read = false; // the server's state is shown
    };
    const QMap<int, Row> &rows() const { return m_rows; }

public slots:
    void changeEnabled(QString name, int index);
    void updateAlarm(double value);

private:
    QMap<int, Row> m_rows;
};
