#pragma once

#include "livelines.h"
#include "valuerequest.h"

#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class SensorConfigComboBox2;

// The page "heading": the heading sensor, the manual magnetic variation
// (fallback without GPS), whether the GPS course over ground serves as
// heading, the compass deviation table and the live heading and course
// values. Everything is stored on the server (configuration 10).
class HeadingCalibration : public QWidget
{
    Q_OBJECT
public:
    explicit HeadingCalibration(QWidget *parent);

    SensorConfigComboBox2 *sensorChoice() const { return m_sensor; }
    QDoubleSpinBox *variationEditor() const { return m_variation; }
    QLabel *eastWestLabel() const { return m_eastWest; }
    QCheckBox *cogCheckBox() const { return m_useCog; }
    QPushButton *correctionButton() const { return m_correction; }
    QLabel *liveLine(int dataId) const { return m_live->label(dataId); }

public slots:
    void readData(Response res);
    void refreshOffsets(int sensor);
    void updateVariation(double value);
    void toggleUseCOG(bool enabled);
    void openCalibration();

private:
    void showEastWest(double variation);

    SensorConfigComboBox2 *m_sensor = nullptr;
    QDoubleSpinBox *m_variation = nullptr;
    QLabel *m_eastWest = nullptr;
    QCheckBox *m_useCog = nullptr;
    QPushButton *m_correction = nullptr;
    LiveLines *m_live = nullptr;
};
