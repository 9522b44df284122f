#pragma once

#include "sourcepage.h"

class SensorConfigComboBox2;

// The page "engine": the sources of engine 1 and engine 2 (configuration 13)
// and their engine and transmission values side by side.
class EngineCalibration : public SourcePage
{
    Q_OBJECT
public:
    explicit EngineCalibration(QWidget *parent);

    SensorConfigComboBox2 *source(int engine) const { return engine == 1 ? m_engine1 : m_engine2; }

private:
    SensorConfigComboBox2 *m_engine1;
    SensorConfigComboBox2 *m_engine2;
};
