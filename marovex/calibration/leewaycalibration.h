#pragma once

#include "valuerequest.h"

#include <QWidget>

class LiveLines;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class SensorConfigComboBox2;

// The page "leeway": an external leeway sensor, or leeway computed inside
// the server box from the leeway factor (Leeway = Leeway Factor · Heeling /
// Boatspeed²) or as course over ground less heading; with the live boat
// speed, heel and leeway.
class LeewayCalibration : public QWidget
{
    Q_OBJECT
public:
    explicit LeewayCalibration(QWidget *parent);

    SensorConfigComboBox2 *source() const { return m_source; }
    QCheckBox *useCog() const { return m_useCog; }
    QDoubleSpinBox *factor() const { return m_factor; }
    QLabel *formula() const { return m_formula; }
    QLabel *factorLabel() const { return m_factorLabel; }
    QLabel *calculatedLabel() const { return m_calculatedLabel; }
    QLabel *info() const { return m_info; }
    LiveLines *live() const { return m_live; }

public slots:
    void readData(Response res);
    double getLeewayFactor();
    void writeLeewayFactor(double value);
    void refreshMode(int sensor);
    void toggleUseCOG(bool useCOG);

private:
    SensorConfigComboBox2 *m_source = nullptr;
    QCheckBox *m_useCog = nullptr;
    QDoubleSpinBox *m_factor = nullptr;
    QLabel *m_formula = nullptr;
    QLabel *m_factorLabel = nullptr;
    QLabel *m_calculatedLabel = nullptr;
    QLabel *m_info = nullptr;
    LiveLines *m_live = nullptr;
    bool m_factorRead = false;
};
