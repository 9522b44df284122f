#pragma once

#include "abstractelement.h"
#include "valuerequest.h"

#include <array>

class WindData;
class smallDataClient;

// The wind dial: true and apparent wind needles, the optimal true wind angle
// marker, the polar history of the three angles, corner texts with the wind
// speeds and angles and a windex. It listens to whole replies of the value
// channel and keeps its six values in a WindData object the face binds to.
class WindInstrument : public AbstractElement
{
    Q_OBJECT
public:
    // The six values, in the order of the element's requests.
    enum Source { TrueAngle, ApparentSpeed, TrueSpeed, OptimalTrueAngle, RawApparentAngle, ApparentAngle };
    static constexpr int SourceCount = 6;

    WindInstrument(smallDataClient *client, QObject *parent = nullptr);

    void createItem(QQmlEngine *engine, QQuickItem *root) override;
    void configure(const ElementConfig &config, double textSizeFactor) override;

    WindData *windData() const { return m_wind; }
    ValueRequest request(Source source) const { return m_requests[source]; }
    // False for a value whose override id the data id type refused.
    bool isRequested(Source source) const { return m_requested[source]; }

private slots:
    void handleData(const ResponseValues &list);

private:
    smallDataClient *m_client;
    WindData *m_wind = nullptr;
    std::array<ValueRequest, SourceCount> m_requests;
    std::array<bool, SourceCount> m_requested {};
};
