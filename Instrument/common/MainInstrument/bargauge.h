#pragma once

#include "abstractelement.h"
#include "valuerequest.h"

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

    ValueRequest request() const { return m_request; }
    bool hasRequest() const { return m_hasRequest; }
    bool alarm() const { return m_alarm; }

public slots:
    void readData(const Response &res);

private:
    smallDataClient *m_client;
    ValueRequest m_request {103, 12, 1};
    bool m_hasRequest = true;
    bool m_alarm = false;
};
