#pragma once

#include <QVariantMap>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class SensorConfigComboBox2;
class rawDataClient;

// The installation panel of up to three boatspeed sensors that share the
// speed range: sensor 1 below limit 1, sensor 2 up to limit 2, sensor 3
// above, blended over an averaging range around each limit; any of them may
// be replaced by GPS speed over ground.
class MultipleWidget : public QWidget
{
    Q_OBJECT
public:
    MultipleWidget(const QVariantMap &config, rawDataClient *client, QWidget *parent);

    // Sensor n (0 to 2).
    SensorConfigComboBox2 *sensorChoice(int n) const { return m_sensors.at(n); }
    QDoubleSpinBox *factorEditor(int n) const { return m_factors.at(n); }
    QLabel *factorLabel(int n) const { return m_factorLabels.at(n); }
    QCheckBox *gpsBox(int n) const { return m_gps.at(n); }
    QDoubleSpinBox *limit1() const { return m_limit1; }
    QDoubleSpinBox *limit2() const { return m_limit2; }
    QDoubleSpinBox *range1() const { return m_range1; }
    QDoubleSpinBox *range2() const { return m_range2; }
    QPushButton *correctionButton() const { return m_correction; }
    QCheckBox *enable3D() const { return m_enable3D; }

public slots:
    void updateFactor1(double value);
    void updateFactor2(double value);
    void updateFactor3(double value);
    void updateLimit1(double value);
    void updateLimit2(double value);
    void updateRange1(double value);
    void updateRange2(double value);
    void HCorr();
    void toggle3D(bool);
    void toggleGPS1(bool);
    void toggleGPS2(bool);
    void toggleGPS3(bool);
    void refreshFactors();

private:
    void updateFactor(int n, double value);
    void toggleGPS(int n, bool enabled);
    // Writes a limit and shows what was written.
    void writeLimit(QDoubleSpinBox *editor, const char *key, double value);

    QVector<QLabel *> m_factorLabels;
    QVector<QDoubleSpinBox *> m_factors;
    QVector<QCheckBox *> m_gps;
    QVector<SensorConfigComboBox2 *> m_sensors;
    QDoubleSpinBox *m_limit1;
    QDoubleSpinBox *m_limit2;
    QDoubleSpinBox *m_range1;
    QDoubleSpinBox *m_range2;
    QPushButton *m_correction;
    QCheckBox *m_enable3D;
    // The sensor ids and whether the values were read, as of the last refresh.
    int m_sensorIds[3] = {0, 0, 0};
    bool m_factorRead[3] = {false, false, false};
    bool m_configRead = false;
};
