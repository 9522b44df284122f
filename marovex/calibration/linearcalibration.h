#pragma once

#include "linearwizard.h"
#include "valuerequest.h"

#include <QPointer>
#include <QWidget>

class ConfigComboBox2;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SensorConfigComboBox2;
class rawDataClient;
class rawDataReader;
class smallDataClient;

// The page "linearchan": for one input of a Plexund sensor, what the input is
// used as (one of the 16 linear channel values, or the raw input of another
// quantity), the channel's description and unit, and the input's calibration
// by the two-point wizard or the correction table, with the live raw input
// and channel value. The chosen sensor and input come back from the local
// settings when the page is made again.
class LinearCalibration : public QWidget
{
    Q_OBJECT
public:
    explicit LinearCalibration(QWidget *parent);
    ~LinearCalibration() override;

    static constexpr int FirstChannel = 250;
    static constexpr int ChannelCount = 16;

    SensorConfigComboBox2 *sensorChoice() const { return m_sensor; }
    ConfigComboBox2 *inputChoice() const { return m_input; }
    ConfigComboBox2 *useChoice() const { return m_use; }
    QComboBox *channelChoice() const { return m_channel; }
    QLineEdit *description() const { return m_description; }
    ConfigComboBox2 *unitChoice() const { return m_unit; }
    QPushButton *wizardButton() const { return m_wizard; }
    QPushButton *tableButton() const { return m_table; }
    QLabel *rawLine() const { return m_rawLine; }
    QLabel *valueLine() const { return m_valueLine; }
    rawDataClient *rawClient() const { return m_client; }
    LinearWizard *wizard() const { return m_openWizard; }
    int assignedValueId() const { return m_dataId; }
    int correctionRawId() const { return m_correctionRawId; }

public slots:
    void readData(Response res);
    void getMeaningOverwrite(int sensorId, int rawId);
    void refreshOffsets(int sensorId);
    void refreshSensor();
    void updateDescription(QString text);
    void newValueReceived(double val);
    void WizardClicked();
    void changeUnit(QString, QString);
    void updateMeaning(int index);
    void changeDataID(int index);
    void openCalibration();

private:
    int inputRawId() const;
    int inputNumber() const;

    rawDataClient *m_client;
    rawDataReader *m_reader = nullptr;
    smallDataClient *m_values = nullptr;
    SensorConfigComboBox2 *m_sensor = nullptr;
    ConfigComboBox2 *m_input = nullptr;
    ConfigComboBox2 *m_use = nullptr;
    QComboBox *m_channel = nullptr;
    QLineEdit *m_description = nullptr;
    ConfigComboBox2 *m_unit = nullptr;
    QPushButton *m_wizard = nullptr;
    QPushButton *m_table = nullptr;
    QLabel *m_rawLine = nullptr;
    QLabel *m_valueLine = nullptr;
    QList<QWidget *> m_channelRows;
    QPointer<LinearWizard> m_openWizard;
    int m_dataId = 0;
    int m_correctionRawId = 0;
};
