#pragma once

#include "abstractelement.h"
#include "valuesubscription.h"

class smallDataClient;

// One live value as a marker moving along a straight bar with a numbered
// scale, limit zones, a value bubble and an optional fill; the element turns
// red while the value is in alarm. Horizontal ("BarGauge") or vertical
// ("VBarGauge"): the same settings on two faces.
class BarGauge : public AbstractElement
{
    Q_OBJECT
public:
    BarGauge(smallDataClient *client, bool vertical, QObject *parent = nullptr);

    void configure(const ElementConfig &config, double textSizeFactor) override;
    void setBackground(int mode) override;

    ValueRequest request() const { return m_value.request(); }
    // False while the configured value id is refused: no values then reach
    // the face.
    bool hasRequest() const { return m_value.subscribed(); }
    bool alarm() const { return m_alarm; }

public slots:
    void readData(const Response &res);

private:
    ValueSubscription m_value;
    bool m_alarm = false;
};
