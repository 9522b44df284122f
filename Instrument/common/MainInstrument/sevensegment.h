#pragma once

#include "abstractelement.h"
#include "valuesubscription.h"

#include <QColor>

class smallDataClient;

// One live value as up to five large seven-segment digits, tinted in the
// configured colour adapted to the background; red while the value is in
// alarm, and optionally drawn in the opposite scheme ("Inverted").
class SevenSegment : public AbstractElement
{
    Q_OBJECT
public:
    // Characters the digits can show at most; longer texts are cut.
    static constexpr int MaxCharacters = 5;

    SevenSegment(smallDataClient *client, QObject *parent = nullptr);

    void configure(const ElementConfig &config, double textSizeFactor) override;
    void setBackground(int mode) override;

    ValueRequest request() const { return m_value.request(); }
    // False while the configured value id is refused: no values then reach
    // the face.
    bool hasRequest() const { return m_value.subscribed(); }
    QColor color() const { return m_color; }
    bool inverted() const { return m_inverted; }
    bool alarm() const { return m_alarm; }

public slots:
    void readData(const Response &res);

private:
    ValueSubscription m_value;
    QColor m_color {Qt::white};
    bool m_inverted = false;
    bool m_alarm = false;
    int m_viewMode; // the mode the view asked for, before inversion
};
