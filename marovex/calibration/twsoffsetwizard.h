#pragma once

#include "valuerequest.h"

#include <QWidget>

class QLabel;
class QPushButton;
class smallDataClient;

// The page "twswizard": the smoothed true wind speed is stored upwind and,
// after bearing away, downwind; their difference is proposed as the point of
// the true wind speed correction table at the upwind speed class and the
// downwind angle.
class TWSOffsetWizard : public QWidget
{
    Q_OBJECT
public:
    explicit TWSOffsetWizard(QWidget *parent);

    int storeState() const { return m_state; }
    double upwindTws() const { return m_upwindTws; }
    double downwindTws() const { return m_downwindTws; }
    double twsDifference() const { return m_difference; }
    double downwindTwa() const { return m_downwindTwa; }
    bool hasResult() const { return m_hasResult; }
    smallDataClient *valueClient() const { return m_client; }

public slots:
    void StartStopUpwindClicked();
    void writeFactors();
    void readData(Response res);

private:
    QString storedText(double knots, bool received) const;

    int m_state = 0;
    double m_tws = 0.0;
    bool m_haveTws = false;
    double m_upwindTws = 0.0;
    bool m_upwindReceived = false;
    double m_downwindTws = 0.0;
    double m_difference = 0.0;
    double m_downwindTwa = 0.0;
    double m_actualTwa = 0.0;
    double m_optimumTwa = 0.0;
    bool m_hasResult = false;

    smallDataClient *m_client;
    QPushButton *m_store;
    QLabel *m_upwindText;
    QLabel *m_downwindText;
    QLabel *m_actualText;
    QLabel *m_optimumText;
    QLabel *m_result;
    QPushButton *m_accept;
};
