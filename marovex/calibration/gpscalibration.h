#pragma once

#include "valuerequest.h"

#include <QWidget>

class LiveLines;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class SensorConfigComboBox2;

// The page "gps": the GPS sensor, speed and course over ground computed
// inside the server box with the position change of one computation, the
// local time zone offset and ten live GPS values.
class GPSCalibration : public QWidget
{
    Q_OBJECT
public:
    explicit GPSCalibration(QWidget *parent);

    SensorConfigComboBox2 *sensor() const { return m_sensor; }
    QDoubleSpinBox *timeZone() const { return m_timeZone; }
    QCheckBox *manCog() const { return m_manCog; }
    QDoubleSpinBox *manTh() const { return m_manTh; }
    QLabel *manThLabel() const { return m_manThLabel; }
    LiveLines *live() const { return m_live; }

public slots:
    void readData(Response res);
    void toggleManCog(bool mode);
    void changeManTH(double TH);
    void changeTzOffset(double offset);

private:
    SensorConfigComboBox2 *m_sensor = nullptr;
    QDoubleSpinBox *m_timeZone = nullptr;
    QCheckBox *m_manCog = nullptr;
    QDoubleSpinBox *m_manTh = nullptr;
    QLabel *m_manThLabel = nullptr;
    LiveLines *m_live = nullptr;
};
