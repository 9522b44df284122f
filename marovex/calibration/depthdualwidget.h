#pragma once

#include <QWidget>

class QDoubleSpinBox;
class SensorConfigComboBox2;

// The panel of the port-starboard depth installations: the port and the
// starboard depth sensor with their mounting offsets, the draft and the water
// depth alarm. Every edit is written at once; refreshes write nothing.
class DepthDualWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DepthDualWidget(QWidget *parent);

    SensorConfigComboBox2 *portSensor() const { return m_port; }
    SensorConfigComboBox2 *starboardSensor() const { return m_starboard; }
    QDoubleSpinBox *portOffset() const { return m_portOffset; }
    QDoubleSpinBox *starboardOffset() const { return m_starboardOffset; }
    QDoubleSpinBox *draft() const { return m_draft; }
    QDoubleSpinBox *alarm() const { return m_alarm; }

public slots:
    void updatePortOffset(double value);
    void updateSBoardOffset(double value);
    void writeDraft(double value);
    void writeAlarm(double value);
    void refreshDraft();
    void refreshPortOffset();
    void refreshSBoardOffset();

private:
    SensorConfigComboBox2 *m_port;
    SensorConfigComboBox2 *m_starboard;
    QDoubleSpinBox *m_portOffset;
    QDoubleSpinBox *m_starboardOffset;
    QDoubleSpinBox *m_draft;
    QDoubleSpinBox *m_alarm;
};
