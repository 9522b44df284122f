#pragma once

#include "abstractelement.h"
#include "valuesubscription.h"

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

    ValueRequest request() const { return m_value.request(); }
    // False while the configured value id is refused: no values then reach
    // the face.
    bool hasRequest() const { return m_value.subscribed(); }

public slots:
    void readData(const Response &res);

private:
    ValueSubscription m_value;
};
