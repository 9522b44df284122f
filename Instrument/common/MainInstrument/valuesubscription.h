#pragma once

#include "elementconfig.h"
#include "valuerequest.h"

class smallDataClient;

// The one live value a gauge-like element (gauge, bar gauge, seven-segment)
// asks for on the view's channel: data id 103 in knots until its settings
// apply, then "ValueID" (0 selects 103) in the unit "Unit", flag 1.
class ValueSubscription
{
public:
    explicit ValueSubscription(smallDataClient *client);

    // Reads the request from the settings and adds it to the channel. An id
    // the data id type refuses is logged with the element's name, leaves the
    // request as it was and subscribes to nothing: returns false.
    bool configure(const ElementConfig &config, const char *element);

    // Whether a reply answers this element's request.
    bool matches(const Response &res) const { return m_subscribed && res.request == m_request; }

    ValueRequest request() const { return m_request; }
    bool subscribed() const { return m_subscribed; }

private:
    smallDataClient *m_client;
    ValueRequest m_request {103, 12, 1};
    bool m_subscribed = true;
};
