#pragma once

#include "abstractelement.h"
#include "valuesubscription.h"

#include <QString>

class smallDataClient;

// The heading instrument: a compass card with a needle in one of two drawing
// styles, the heading as a number and/or a compass point name in the middle
// and an optional turn bar along the top. Shows the true heading unless the
// settings put another value in its place.
class Compass : public AbstractElement
{
    Q_OBJECT
public:
    Compass(smallDataClient *client, QObject *parent = nullptr);

    void configure(const ElementConfig &config, double textSizeFactor) override;

    ValueRequest request() const { return m_request; }
    bool hasRequest() const { return m_hasRequest; }

    // The 16-point name of a heading as received: intervals open below and
    // closed above, so 11.25 is "N" and 11.26 "NNE"; 0, below 0 and above 360
    // have no name.
    static QString compassPointName(double heading);
    // The heading without decimals, padded with zeros to three characters.
    static QString headingNumberText(double heading);
    // The heading made continuous across north with the unwrap state that all
    // compass elements of the program share.
    static double unwrapHeading(double heading);
    // Back to the program-start state (previous heading and offset 0).
    static void resetHeadingUnwrap();

public slots:
    void readData(const Response &res);

private:
    smallDataClient *m_client;
    ValueRequest m_request = DefaultValueRequest;
    bool m_hasRequest = false;
    bool m_headingText = false; // show the compass point name
    bool m_headingNumber = false; // and the number beside it
};
