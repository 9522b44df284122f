#pragma once

#include "abstractelement.h"
#include "valuerequest.h"

class smallDataClient;

// The circular dial: one live value shown by a needle over a numbered scale
// with limit colours, the value as text below the centre and the needle's
// recent history traced in the middle. The scale is described entirely by the
// face's `options` map; the element only merges the settings into it.
class Gauge : public AbstractElement
{
    Q_OBJECT
public:
    Gauge(smallDataClient *client, QObject *parent = nullptr);

    void configure(const ElementConfig &config, double textSizeFactor) override;

    ValueRequest request() const { return m_request; }
    // False while the configured value id is refused: the gauge then shows
    // no values.
    bool hasRequest() const { return m_hasRequest; }

public slots:
    void readData(const Response &res);

private:
    smallDataClient *m_client;
    ValueRequest m_request {103, 12, 1};
    bool m_hasRequest = true;
};
