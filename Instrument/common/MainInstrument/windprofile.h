#pragma once

#include "abstractelement.h"
#include "valuesubscription.h"

#include <QPointer>

class QTimer;
class WindProfilePlotArea;
class smallDataClient;

// How the true wind behaved over a chosen span: the true wind direction
// ("TWD", degrees true or magnetic) on the left and the true wind speed
// ("TWS") on the right, each a history plot with its current value, minimum,
// average and maximum. The element reads the settings, asks for the two values,
// routes each reply to its plot and drives the sampling; the plots keep their
// histories.
class WindProfile : public AbstractElement
{
    Q_OBJECT
public:
    WindProfile(smallDataClient *client, QObject *parent = nullptr);
    ~WindProfile() override;

    void configure(const ElementConfig &config, double textSizeFactor) override;
    void setBackground(int mode) override;

    ValueRequest directionRequest() const { return m_directionRequest; }
    ValueRequest speedRequest() const { return m_speedRequest; }
    WindProfilePlotArea *directionPlot() const { return m_directionPlot; }
    WindProfilePlotArea *speedPlot() const { return m_speedPlot; }

private slots:
    void readData(const Response &res);
    void readValuesToHistory();
    void populateHistory();

private:
    WindProfilePlotArea *findPlot(const char *name);

    QPointer<WindProfilePlotArea> m_directionPlot;
    QPointer<WindProfilePlotArea> m_speedPlot;
    QTimer *m_historyTimer;
    smallDataClient *m_client;
    ValueRequest m_directionRequest = DefaultValueRequest;
    ValueRequest m_speedRequest = DefaultValueRequest;
};
