#pragma once

#include "sourcepage.h"

class SensorConfigComboBox2;

// The page "extprocessor": the external processor (configuration 14) and the
// wind, speed, depth and attitude values it delivers.
class ExternalProcessor : public SourcePage
{
    Q_OBJECT
public:
    explicit ExternalProcessor(QWidget *parent);

    SensorConfigComboBox2 *source() const { return m_source; }

private:
    SensorConfigComboBox2 *m_source;
};
