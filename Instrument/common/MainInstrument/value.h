#pragma once

#include "abstractelement.h"
#include "valuesubscription.h"

#include <QColor>
#include <QRegExp>
#include <QString>

class QTimer;
class smallDataClient;

// The numeric instrument element: one live value shown as a large number or
// text, with its description above and its unit below, an optional arrow for
// signed angles, an alarm colour and a "no data" text when replies stop. It is
// also what the factory falls back to.
class Value : public AbstractElement
{
    Q_OBJECT
public:
    Value(smallDataClient *client, QObject *parent = nullptr);
    ~Value() override;

    void configure(const ElementConfig &config, double textSizeFactor) override;
    void setBackground(int mode) override;

    // Configures the element from the server's value configurations (the reply
    // of "getValueConfig"), keyed by data id in decimal; id 0 means the
    // default id.
    void configureFixed(int dataId, const QVariantMap &valueConfigs);
    void placeFixed(int x, int y, int width, int height, int dataId, const QVariantMap &valueConfigs);

    ValueRequest request() const { return m_value.request(); }
    bool hasRequest() const { return m_value.subscribed(); }

public slots:
    void readData(const Response &res);
    void resetValue();

protected:
    void showValue(const QString &text, int status);
    void showNumber(double x, int status);

private:
    void setIndicator(int indicator);

    QTimer *m_watchdog;
    ValueSubscription m_value;
    QRegExp m_digitPattern {QStringLiteral("[1-9]")};
    QString m_shownText;
    QColor m_color {Qt::white};
    int m_lastStatus = Response::NoData;
    int m_blinkCounter = 0;
    int m_indicator = 0;
    bool m_angleIndicator = false;
    bool m_inverted = false;
    bool m_alarm = false;
    int m_viewMode; // the mode the view asked for, before inversion
};
