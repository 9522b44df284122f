#pragma once

#include "valuerequest.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class SensorConfigComboBox2;
class rawDataClient;
class rawDataReader;
class smallDataClient;

// The page "loadcells": for one of the 16 load cells, the sensor that
// measures it, its description and rated load, the live bridge reading and
// load, and its calibration table. The chosen cell comes back from the local
// settings when the page is made again.
class LoadCellCalibration : public QWidget
{
    Q_OBJECT
public:
    explicit LoadCellCalibration(QWidget *parent);
    ~LoadCellCalibration() override;

    static constexpr int FirstCell = 200;
    static constexpr int CellCount = 16;

    QComboBox *cellChoice() const { return m_cell; }
    SensorConfigComboBox2 *sensorChoice() const { return m_sensor; }
    QPushButton *calibrationButton() const { return m_calibration; }
    QLineEdit *description() const { return m_description; }
    QDoubleSpinBox *ratedLoad() const { return m_ratedLoad; }
    QLabel *rawLine() const { return m_rawLine; }
    QLabel *loadLine() const { return m_loadLine; }
    // The value id of the chosen cell.
    int cellValueId() const;

public slots:
    void readData(Response res);
    void refreshOffsets(int sensor);
    void refreshSensor();
    void openCalibration();
    void updateRatedLoad(double value);
    void updateDescription(QString text);
    void newValueReceived(double val);

private:
    rawDataClient *m_client;
    rawDataReader *m_reader = nullptr;
    smallDataClient *m_values = nullptr;
    QGridLayout *m_grid = nullptr;
    QComboBox *m_cell = nullptr;
    SensorConfigComboBox2 *m_sensor = nullptr;
    QPushButton *m_calibration = nullptr;
    QLineEdit *m_description = nullptr;
    QDoubleSpinBox *m_ratedLoad = nullptr;
    QLabel *m_rawLine = nullptr;
    QLabel *m_loadLine = nullptr;
};
