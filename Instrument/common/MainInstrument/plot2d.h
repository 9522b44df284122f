#pragma once

#include "abstractelement.h"
#include "angleunwrapper.h"
#include "valuesubscription.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <deque>
#include <limits>

class PlotArea;
class QTimer;
class smallDataClient;

// The strip chart: one live value drawn as a trace over a chosen time span,
// newest sample at the right, with the value's name, its current value and
// unit, the minimum and maximum over the span and the span as texts. When
// configured it fetches the recent past from the server so the chart is full
// at once, then samples the latest value at an interval derived from the span
// and the width. The trace is painted by the face's PlotArea straight from
// this element's history.
class Plot2D : public AbstractElement
{
    Q_OBJECT
public:
    Plot2D(smallDataClient *client, QObject *parent = nullptr);
    ~Plot2D() override;

    void configure(const ElementConfig &config, double textSizeFactor) override;
    void setBackground(int mode) override;

    // Samples oldest first, unwrapped, in the requested unit.
    const std::deque<double> &history() const { return m_history; }
    ValueRequest request() const { return m_value.request(); }
    int pointCount() const { return m_pointCount; }
    int sampleInterval() const { return m_sampleInterval; }
    double scaleMinimum() const { return m_scaleMin; }
    double scaleMaximum() const { return m_scaleMax; }
    PlotArea *plotArea() const { return m_plotArea; }

private slots:
    void readData(const Response &res);
    void Plot();
    void readValToHistory();
    void populateHistory();

private:
    PlotArea *findPlotArea();
    bool unwrapping() const;
    QString statisticText(const char *prefix, double value) const;

    QPointer<PlotArea> m_plotArea;
    QTimer *m_historyTimer;
    ValueSubscription m_value;
    std::deque<double> m_history;
    bool m_alarm = false;
    int m_sampleInterval = 1000;
    int m_pointCount = 1;
    int m_valueType = 0;
    bool m_autoscale = true;
    double m_scaleMin = 0.0;
    double m_scaleMax = 360.0;
    double m_shownMax = std::numeric_limits<double>::quiet_NaN();
    double m_shownMin = std::numeric_limits<double>::quiet_NaN();
    double m_currentValue = std::numeric_limits<double>::quiet_NaN();
    AngleUnwrapper m_unwrapper;
    QColor m_valueColor;
    QString m_unitText;
};
