#pragma once

#include "livelines.h"
#include "valuerequest.h"

#include <QVariantMap>
#include <QWidget>

class ConfigComboBox2;
class DualWidget;
class MultipleWidget;
class QLabel;
class QStackedLayout;
class SOGWidget;
class SingleWidget;
class rawDataClient;

// The page "boatspeed": how boat speed through water is measured (one
// sensor, port and starboard sensors, GPS SOG or several sensors over the
// speed range), one installation panel per mode, and the live boat speed,
// SOG, heel and 3-D correction.
class BSCalibration : public QWidget
{
    Q_OBJECT
public:
    explicit BSCalibration(QWidget *parent);

    ConfigComboBox2 *modeChoice() const { return m_mode; }
    QStackedLayout *panels() const { return m_stack; }
    SOGWidget *sogPanel() const { return m_sog; }
    SingleWidget *singlePanel() const { return m_single; }
    // The port-starboard panel of mode 1 (wind angle) or 2 (heel).
    DualWidget *dualPanel(int mode) const { return mode == 1 ? m_dualWind : m_dualHeel; }
    MultipleWidget *multiplePanel() const { return m_multiple; }
    QLabel *valueLabel(int dataId) const { return m_live->label(dataId); }

public slots:
    void readData(Response res);
    int getBSMode(const QVariantMap &config);
    void writeBSMode(int index);
    void changeStackPolicy(int index);

private:
    // The switches every panel carries ("Enable 3D Correction") or that
    // stand alone ("sog_current"), shown as the configuration holds them;
    // disabled when it was not read.
    void showSwitches(const QVariantMap &config, bool read);
    // Reads the configuration again for the panel now shown.
    void refreshSwitches();

    rawDataClient *m_client;
    QVariantMap m_config;
    ConfigComboBox2 *m_mode;
    LiveLines *m_live = nullptr;
    QStackedLayout *m_stack = nullptr;
    SOGWidget *m_sog = nullptr;
    SingleWidget *m_single = nullptr;
    DualWidget *m_dualWind = nullptr;
    DualWidget *m_dualHeel = nullptr;
    MultipleWidget *m_multiple = nullptr;
};
