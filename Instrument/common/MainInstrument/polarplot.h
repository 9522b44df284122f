#pragma once

#include <QQuickPaintedItem>
#include <QVector>

class QTimer;

// The recent history of up to three wind angles drawn as trails on a polar
// picture: true wind angle, apparent wind angle and optimal true wind angle.
// Every 200 ms the current value of each switched-on angle is recorded; a
// trail starts with its newest sample on a circle just inside the edge and
// winds inward, each older sample 1/300 of the radius further in, so a full
// trail shows the last minute. QML faces create the item and feed it through
// bindings; the picture under it shows through.
class PolarPlot : public QQuickPaintedItem
{
    Q_OBJECT
    // Plain properties: the faces only write them, and a write neither
    // signals nor repaints (the tick repaints).
    Q_PROPERTY(bool awa_on READ awaOn WRITE setAwaOn)
    Q_PROPERTY(bool twa_on READ twaOn WRITE setTwaOn)
    Q_PROPERTY(bool opt_on READ optOn WRITE setOptOn)
    Q_PROPERTY(double awa_hist READ awaHist WRITE setAwaHist)
    Q_PROPERTY(double twa_hist READ twaHist WRITE setTwaHist)
    Q_PROPERTY(double opt_hist READ optHist WRITE setOptHist)

public:
    // The trails, in the order they are recorded and drawn.
    enum Trail { TrueWind = 0, ApparentWind = 1, OptimalWind = 2 };

    static constexpr int MaxSamples = 300;
    static constexpr int TickMs = 200;

    explicit PolarPlot(QQuickItem *parent = nullptr);
    ~PolarPlot() override;

    bool awaOn() const { return m_trails[ApparentWind].on; }
    void setAwaOn(bool on) { m_trails[ApparentWind].on = on; }
    bool twaOn() const { return m_trails[TrueWind].on; }
    void setTwaOn(bool on) { m_trails[TrueWind].on = on; }
    bool optOn() const { return m_trails[OptimalWind].on; }
    void setOptOn(bool on) { m_trails[OptimalWind].on = on; }
    double awaHist() const { return m_trails[ApparentWind].angle; }
    void setAwaHist(double angle) { m_trails[ApparentWind].angle = angle; }
    double twaHist() const { return m_trails[TrueWind].angle; }
    void setTwaHist(double angle) { m_trails[TrueWind].angle = angle; }
    double optHist() const { return m_trails[OptimalWind].angle; }
    void setOptHist(double angle) { m_trails[OptimalWind].angle = angle; }

    // Number of samples a trail holds (at most MaxSamples).
    int trailLength(Trail trail) const;

    void paint(QPainter *painter) override;

public slots:
    // Records one sample of every switched-on angle and repaints.
    void tick();

private:
    struct TrailData
    {
        bool on = false;
        double angle = 0.0;
        QVector<float> cosines; // oldest first
        QVector<float> sines;
    };

    TrailData m_trails[3];
    QTimer *m_tickTimer;
};
