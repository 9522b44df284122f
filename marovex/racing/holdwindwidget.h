#pragma once

#include <QWidget>

class QDoubleSpinBox;
class QPushButton;

// The wind hold dialog: stores a wind direction and speed for the server to
// hold ("TWD_hold", "TWS_hold" of configuration group 8), or clears them.
// It offers the held values, or the start line header's current wind where
// none is held. The header's values are read in the constructor only. After
// a failed read the boxes and Hold Wind stay disabled; Unhold Wind works.
class HoldWindWidget : public QWidget
{
    Q_OBJECT
public:
    HoldWindWidget(double *direction, double *speed, QWidget *parent);

    QDoubleSpinBox *directionBox() const { return m_direction; }
    QDoubleSpinBox *speedBox() const { return m_speed; }
    QPushButton *holdButton() const { return m_holdButton; }
    QPushButton *unholdButton() const { return m_unholdButton; }

public slots:
    void hold();
    void unhold();

private:
    QDoubleSpinBox *m_direction = nullptr;
    QDoubleSpinBox *m_speed = nullptr;
    double *m_currentSpeed;
    double *m_currentDirection;
    QPushButton *m_holdButton = nullptr;
    QPushButton *m_unholdButton = nullptr;
};
