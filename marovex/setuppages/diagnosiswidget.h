#pragma once

#include "sensorinfo.h"

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <QWidget>

#include <functional>

class ConfigComboBox2;
class ConfigLineEdit;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTimer;
class rawDataClient;
class rawDataReader;

// The sensor diagnosis page ("diagnosis"): the sensors the server box reports
// as active and, for a chosen sensor, its raw quantities; a chosen quantity's
// live raw value in a unit of the user's choice and the interval between its
// readings. The only thing it writes is a sensor's name.
class diagnosisWidget : public QWidget
{
    Q_OBJECT
public:
    explicit diagnosisWidget(QWidget *parent = nullptr);

    // Milliseconds of a monotonic clock; the page's own by default.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setRefreshInterval(int ms);
    // Readings further apart than this show "no data" (5000 ms).
    void setSilenceLimit(int ms) { m_silenceLimitMs = ms; }

public slots:
    void clickedOnSensor(QListWidgetItem *item);
    void clickedOnValue(QListWidgetItem *item);
    void nameEdited(QString text);
    void valueChangedName(QString text, QString key);
    void newValueReceived(double val);
    void newValueReceived(QString s);
    void checkForNew();
    void updateList();

private:
    void checkValues(bool logChange, bool rebuild = false);
    void rebuildValues(const QVector<SensorValueInfo> &fetched);
    void showInterval();
    void setDetailsVisible(bool sensor, bool value);
    bool loadDefinitions();

    ConfigLineEdit *m_nameEdit;
    QListWidget *m_sensorList;
    QListWidget *m_valueList;
    int m_currentRawId = -1;
    bool m_currentValueActive = false;
    QString m_currentValueName;
    int m_currentSensorId = -1;
    QString m_currentSensorName;
    QString m_currentSerialNumber;
    QVector<SensorInfo> m_sensors;
    QVector<SensorValueInfo> m_values;
    // The last fetched quantities, as they came (sorted), for the comparison:
    // a quantity left out for want of a definition does not make every
    // refresh rebuild the list.
    QVector<SensorValueInfo> m_fetchedValues;
    // The server's input data definitions by their "id".
    QHash<int, QVariantMap> m_definitions;
    QLabel *m_sensorsTitle;
    QLabel *m_valuesTitle;
    QLabel *m_serialTitle;
    QLabel *m_serialNumber;
    QLabel *m_nameTitle;
    QLabel *m_valueTitle;
    QLabel *m_rawValueTitle;
    QLabel *m_valueText;
    QLabel *m_intervalTitle;
    QLabel *m_intervalText;
    rawDataClient *m_rawClient;
    rawDataReader *m_rawReader;
    ConfigComboBox2 *m_unitBox;
    double m_lastValue = 0;
    bool m_refilling = false;
    // A raw time that is no time of day is logged once per chosen quantity.
    bool m_timeOfDayRefused = false;
    bool m_checking = false;
    bool m_intervalRunning = false;
    qint64 m_intervalStart = 0;
    QTimer *m_refreshTimer;
    Clock m_clock;
    int m_silenceLimitMs = 5000;
};
