#pragma once

#include "elementconfig.h"
#include "valuerequest.h"

#include <optional>

class smallDataClient;

// Data id 103 in knots, flag 1: what an element asks for until its settings
// apply; a "ValueID" of 0 selects the same id.
constexpr int DefaultDataId = 103;
constexpr ValueRequest DefaultValueRequest {DefaultDataId, 12, 1};

// The id as the data id type takes it. An id it refuses is logged with the
// element's name (and the setting that named it, when given) and gives no
// value: configuration runs from the view's build, so a refused id leaves the
// element without that value instead of taking the program down.
std::optional<int> validDataId(int id, const char *element, const char *setting = nullptr);

// The one live value an element with a "ValueID" setting asks for on the
// view's channel: "ValueID" (0 selects the default id) in the unit "Unit",
// flag 1.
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
    // False until configure took an id, and after it refused one.
    bool subscribed() const { return m_subscribed; }

private:
    smallDataClient *m_client;
    ValueRequest m_request = DefaultValueRequest;
    bool m_subscribed = false;
};
