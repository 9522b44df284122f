/*
 * Shows the sensors the server reports and, for a picked sensor, its raw quantities, then streams
 * the live value of the picked quantity. A 2-second timer drives checkForNew, which refetches the
 * sensor list and, once a sensor is picked, its quantities; each list is rebuilt only when its ids
 * change. Clicking a quantity fetches the units of its data type and points the raw reader at it.
 * Each reading then goes through newValueReceived, which formats it and updates the interval
 * between readings. The rows of both lists must match m_sensors and m_values, which the click
 * slots index directly.
 */
#include "diagnosiswidget.h"

#include "configcombobox2.h"
#include "configlineedit.h"
#include "rawdataclient.h"
#include "rawdatareader.h"
#include "serverinterface.h"
#include "unit.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Matches the -1 that the header gives the current sensor and quantity: nothing picked.
const int noneChosen = -1;
// The shortest interval shown: readings 12 ms apart read "40 ms".
const int minimumIntervalMs = 40;
// Seconds from 1970 within the years a date can hold (about 100,000 years
// either way).
const double maximumSeconds = 3.0e12;

// The sort is stable, so entries with equal keys keep the server's order.
template<typename T, typename Key> void sortBy(QVector<T> &list, Key key)
{
    std::stable_sort(list.begin(), list.end(), [key](const T &a, const T &b) { return key(a) < key(b); });
}

QLabel *label(QWidget *parent, const QString &text, const QRect &geometry)
{
    auto *result = new QLabel(text, parent);
    result->setGeometry(geometry);
    return result;
}

} // namespace

diagnosisWidget::diagnosisWidget(QWidget *parent)
    : QWidget(parent)
    , m_rawClient(new rawDataClient(this))
    , m_rawReader(new rawDataReader(m_rawClient))
    , m_refreshTimer(new QTimer(this))
{
    // Held in a shared_ptr so that every copy of the clock lambda keeps the timer alive; setClock
    // can replace the clock.
    auto monotonic = std::make_shared<QElapsedTimer>();
    monotonic->start();
    m_clock = [monotonic] { return monotonic->elapsed(); };

    // Numeric readings and text readings arrive through separate overloads.
    connect(m_rawReader, qOverload<double>(&rawDataReader::newValue), this,
            qOverload<double>(&diagnosisWidget::newValueReceived));
    connect(m_rawReader, qOverload<QString>(&rawDataReader::newValue), this,
            qOverload<QString>(&diagnosisWidget::newValueReceived));

    // Loaded before the titles are made, since the values title tells whether the definitions were
    // read.
    const bool definitionsRead = loadDefinitions();

    setStyleSheet(QStringLiteral("QWidget {font:22px bold;}"));
    m_sensorsTitle = label(this, tr("Sensors"), QRect(40, 10, 384, 40));
    // Without the definitions no quantity can be named: the list stays empty.
    m_valuesTitle = label(this, definitionsRead ? tr("Values") : tr("Input data definitions not read"),
                          QRect(480, 10, 384, 40));
    m_valuesTitle->setObjectName(QStringLiteral("valuesTitle"));
    m_sensorList = new QListWidget(this);
    m_sensorList->setObjectName(QStringLiteral("sensorList"));
    m_sensorList->setGeometry(40, 50, 430, 300);
    m_sensorList->setStyleSheet(QStringLiteral("font: 28px;"));
    m_valueList = new QListWidget(this);
    m_valueList->setObjectName(QStringLiteral("valueList"));
    m_valueList->setGeometry(480, 50, 450, 300);
    m_valueList->setStyleSheet(QStringLiteral("font: 22px;"));
    m_serialTitle = label(this, tr("Serial Number"), QRect(40, 360, 280, 40));
    m_serialNumber = label(this, QString(), QRect(320, 360, 350, 40));
    m_serialNumber->setObjectName(QStringLiteral("serialNumber"));
    m_nameTitle = label(this, tr("Name"), QRect(40, 405, 280, 40));
    m_nameEdit = new ConfigLineEdit(QStringLiteral("Name"), this);
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    m_nameEdit->setGeometry(320, 405, 350, 40);
    m_nameEdit->setMaxLength(36);
    m_valueTitle = label(this, tr("Value"), QRect(40, 457, 740, 40));
    m_valueTitle->setObjectName(QStringLiteral("valueTitle"));
    m_valueTitle->setAlignment(Qt::AlignCenter);
    m_valueTitle->setStyleSheet(
        QStringLiteral("QLabel { background: #33BB33; border: 2px; font: bold 20px; } "));
    m_rawValueTitle = label(this, tr("Raw Value"), QRect(40, 509, 280, 40));
    m_valueText = label(this, QString(), QRect(320, 509, 200, 40));
    m_valueText->setObjectName(QStringLiteral("valueText"));
    m_valueText->setStyleSheet(
        QStringLiteral("QLabel { color: black; padding-left: 5px; background: #DDDDDD; "
                       "border: 1px solid #555555; border-radius: 3px; } "));
    m_unitBox = new ConfigComboBox2(QStringLiteral("Unit"), this);
    m_unitBox->setObjectName(QStringLiteral("unitBox"));
    m_unitBox->setGeometry(530, 509, 200, 40);
    m_intervalTitle = label(this, tr("Interval"), QRect(40, 554, 280, 40));
    m_intervalText = label(this, QString(), QRect(330, 554, 200, 40));
    m_intervalText->setObjectName(QStringLiteral("intervalText"));
    // All details stay hidden until a sensor is clicked.
    setDetailsVisible(false, false);

    connect(m_sensorList, &QListWidget::itemClicked, this, &diagnosisWidget::clickedOnSensor);
    connect(m_valueList, &QListWidget::itemClicked, this, &diagnosisWidget::clickedOnValue);
    connect(m_nameEdit, &QLineEdit::textEdited, this, &diagnosisWidget::nameEdited);
    connect(m_unitBox, &ConfigComboBox2::valueChangedName, this, &diagnosisWidget::valueChangedName);
    connect(m_refreshTimer, &QTimer::timeout, this, &diagnosisWidget::checkForNew);
    // checkForNew also runs at once, so the list fills without waiting 2 s.
    m_refreshTimer->start(2000);
    checkForNew();
}

// A box need not list its definitions in id order, nor without gaps: each is
// found by its own "id". False when the answer was no list.
bool diagnosisWidget::loadDefinitions()
{
    const QVariant answer = ServerInterface::callServer("getInputDataDefinition", QVariantMap());
    if (answer.userType() != QMetaType::QVariantList) {
        qDebug() << "diagnosis: reading the input data definitions failed";
        return false;
    }
    const QVariantList list = answer.toList();
    int unusable = 0;
    for (const QVariant &entry : list) {
        const QVariantMap definition = entry.toMap();
        bool ok = false;
        const int id = definition.value(QStringLiteral("id")).toInt(&ok);
        // Entries without an integer id, or with a negative one, are counted and skipped; a
        // repeated id replaces the earlier definition.
        if (!ok || id < 0) {
            ++unusable;
            continue;
        }
        m_definitions.insert(id, definition);
    }
    if (unusable > 0)
        qDebug() << "diagnosis:" << unusable << "input data definitions without an id left out";
    return true;
}

void diagnosisWidget::setRefreshInterval(int ms)
{
    // QTimer::start restarts the timer with the new interval.
    m_refreshTimer->start(ms);
}

void diagnosisWidget::setDetailsVisible(bool sensor, bool value)
{
    // The first group belongs to a picked sensor, the second to a picked quantity.
    for (QWidget *widget : {static_cast<QWidget *>(m_serialTitle), static_cast<QWidget *>(m_serialNumber),
                            static_cast<QWidget *>(m_nameTitle), static_cast<QWidget *>(m_nameEdit),
                            static_cast<QWidget *>(m_valueTitle)})
        widget->setVisible(sensor);
    for (QWidget *widget : {static_cast<QWidget *>(m_rawValueTitle), static_cast<QWidget *>(m_valueText),
                            static_cast<QWidget *>(m_unitBox), static_cast<QWidget *>(m_intervalTitle),
                            static_cast<QWidget *>(m_intervalText)})
        widget->setVisible(value);
}

void diagnosisWidget::checkForNew()
{
    // A blocking call may process events, and with them the refresh timer.
    if (m_checking)
        return;
    m_checking = true;
    // If the widget is destroyed while the call runs, none of its members may be touched
    // afterwards, so every blocking call is followed by this check.
    QPointer<diagnosisWidget> self(this);
    QVector<SensorInfo> sensors = getSensorList(true);
    if (!self)
        return;
    // After sorting, sensors are compared only by id, so a renamed sensor does not rebuild the
    // list; nameEdited updates names locally.
    sortBy(sensors, [](const SensorInfo &s) { return s.sensorId; });
    const bool sameSensors = sensors.size() == m_sensors.size()
        && std::equal(sensors.cbegin(), sensors.cend(), m_sensors.cbegin(),
                      [](const SensorInfo &a, const SensorInfo &b) { return a.sensorId == b.sensorId; });
    if (!sameSensors) {
        m_sensors = sensors;
        qDebug() << "diagnosis: new sensor";
        updateList();
    }

    if (m_currentSensorId != noneChosen) {
        checkValues(true);
        if (!self)
            return;
    }
    // Cleared before the silence check, which makes no blocking call.
    m_checking = false;

    // A reading older than m_silenceLimitMs shows "no data": with the default 5000, a reading 6 s
    // ago does. The interval then stops, so the next reading restarts it without showing a number.
    if (m_intervalRunning && m_clock() - m_intervalStart > m_silenceLimitMs) {
        m_valueText->setText(QStringLiteral("no data"));
        m_intervalText->setText(QStringLiteral("---"));
        m_intervalRunning = false;
    }
}

void diagnosisWidget::checkValues(bool logChange, bool rebuild)
{
    QPointer<diagnosisWidget> self(this);
    QVector<SensorValueInfo> fetched = getSensorValues(m_currentSensorId);
    if (!self)
        return;
    sortBy(fetched, [](const SensorValueInfo &v) { return v.rawId; });
    // Compared with what was fetched last, not with what is listed: a
    // quantity left out would otherwise rebuild the list at every refresh
    // and move it back to its top.
    const bool same = fetched.size() == m_fetchedValues.size()
        && std::equal(fetched.cbegin(), fetched.cend(), m_fetchedValues.cbegin(),
                      [](const SensorValueInfo &a, const SensorValueInfo &b) {
                          return a.rawId == b.rawId && a.active == b.active;
                      });
    // rebuild forces a fresh list even when nothing changed, as a click on a sensor needs.
    if (same && !rebuild)
        return;
    rebuildValues(fetched);
    if (logChange)
        qDebug() << "diagnosis: new value";
}

void diagnosisWidget::rebuildValues(const QVector<SensorValueInfo> &fetched)
{
    // Kept whole, with or without definitions, for the next comparison in checkValues.
    m_fetchedValues = fetched;
    m_values.clear();
    m_valueList->clear();
    // Taken by value so that the name from the definition is set on the copy that m_values keeps.
    for (SensorValueInfo value : fetched) {
        const auto definition = m_definitions.constFind(value.rawId);
        // A quantity without a definition is left out of both m_values and the list, which keeps
        // their rows aligned for clickedOnValue.
        if (definition == m_definitions.cend()) {
            qDebug() << "Unknown RawDataID in use by server:" << value.rawId;
            continue;
        }
        value.name = definition->value(QStringLiteral("name")).toString();
        m_values << value;
        auto *item = new QListWidgetItem(value.name, m_valueList);
        // Inactive quantities are greyed out but can still be picked.
        if (!value.active)
            item->setForeground(QColor(QStringLiteral("#909090")));
        if (value.rawId == m_currentRawId)
            item->setSelected(true);
    }
}

void diagnosisWidget::updateList()
{
    m_sensorList->clear();
    for (const SensorInfo &sensor : qAsConst(m_sensors)) {
        // A sensor without a name is listed by its serial number; rows follow m_sensors, which
        // clickedOnSensor indexes by row.
        auto *item = new QListWidgetItem(sensor.name.isEmpty() ? sensor.snr : sensor.name, m_sensorList);
        if (sensor.sensorId == m_currentSensorId)
            m_sensorList->setCurrentItem(item);
    }
}

void diagnosisWidget::clickedOnSensor(QListWidgetItem *item)
{
    const int row = m_sensorList->row(item);
    if (row < 0 || row >= m_sensors.size())
        return;
    const SensorInfo &sensor = m_sensors.at(row);
    // Picking a sensor drops the picked quantity and its state, so newValueReceived ignores
    // readings that still arrive.
    m_currentRawId = noneChosen;
    m_timeOfDayRefused = false;
    m_currentValueActive = false;
    m_currentValueName.clear();
    m_currentSensorId = sensor.sensorId;
    m_currentSensorName = sensor.name;
    m_currentSerialNumber = sensor.snr;
    // The reader gets sensor 0 and no quantity until a quantity is clicked.
    m_rawReader->setSource(0, noneChosen);
    m_intervalRunning = false;

    m_nameEdit->setText(m_currentSensorName);
    m_serialNumber->setText(m_currentSerialNumber);
    m_valueTitle->setText(tr("Select a value"));
    setDetailsVisible(true, false);

    qDebug() << "diagnosis: clicked on sensor" << m_currentSensorId;
    checkValues(false, true); // the new sensor's quantities are always listed afresh
}

void diagnosisWidget::clickedOnValue(QListWidgetItem *item)
{
    const int row = m_valueList->row(item);
    // A click is ignored when no sensor is picked or the row is outside m_values.
    if (row < 0 || row >= m_values.size() || m_currentSensorId == noneChosen)
        return;
    const SensorValueInfo &value = m_values.at(row);
    m_currentRawId = value.rawId;
    m_timeOfDayRefused = false;
    m_currentValueActive = value.active;
    m_currentValueName = value.name;
    // Refilling the unit box must not count in valueChangedName as the user choosing a unit.
    m_refilling = true;
    qDebug() << "diagnosis: clicked on value:"
             << "sid" << m_currentSensorId << "id" << m_currentRawId << "active"
             << (m_currentValueActive ? "true" : "false");

    const QVariantMap definition = m_definitions.value(m_currentRawId);
    QPointer<diagnosisWidget> self(this);
    const QVariant types = ServerInterface::callServer(
        "getDataType", {{QStringLiteral("typeID"), definition.value(QStringLiteral("type")).toInt()}});
    if (!self)
        return;
    m_unitBox->clear();
    for (const QVariant &code : types.toMap().value(QStringLiteral("units")).toList()) {
        const int unit = code.toInt();
        m_unitBox->addItem(QString::fromLatin1(Unit(unit).name()), unit);
    }
    // With no unit codes the box is disabled and readings are converted with unit 0.
    m_unitBox->setEnabled(m_unitBox->count() > 0);

    m_rawReader->setSource(m_currentSensorId, m_currentRawId);
    // Reset, so a unit change before the first reading shows 0.
    m_lastValue = 0;

    m_valueTitle->setText(m_currentValueName);
    m_valueText->setText(QStringLiteral("loading"));
    m_intervalText->setText(QStringLiteral("---"));
    m_intervalRunning = false;
    m_refilling = false;
    setDetailsVisible(true, true);
}

void diagnosisWidget::showInterval()
{
    const qint64 now = m_clock();
    // The first reading after a pick or a silence only starts the clock; readings at 1000 ms and
    // 1250 ms then show "250 ms".
    if (!m_intervalRunning) {
        m_intervalRunning = true;
        m_intervalStart = now;
        return;
    }
    const qint64 elapsed = std::max<qint64>(now - m_intervalStart, minimumIntervalMs);
    m_intervalStart = now;
    m_intervalText->setText(QStringLiteral("%1 ms").arg(elapsed));
}

void diagnosisWidget::newValueReceived(double val)
{
    // Readings that arrive while no quantity is picked are dropped.
    if (m_currentRawId == noneChosen)
        return;
    showInterval();
    // Kept so that a change of unit can show the last reading again.
    m_lastValue = val;
    QString text;
    // Raw id 1 is read as seconds since 1970 in UTC and shown as local time of day: 3600 is
    // 01:00:00 UTC.
    if (m_currentRawId == 1) {
        // Only a number of seconds a date can hold becomes a time of day; a
        // wider one would not even fit a 64-bit integer.
        if (std::isfinite(val) && std::abs(val) <= maximumSeconds) {
            text = QDateTime::fromSecsSinceEpoch(qint64(val), Qt::UTC)
                       .toLocalTime()
                       .toString(QStringLiteral("hh:mm:ss"));
        } else {
            if (!m_timeOfDayRefused)
                qDebug() << "diagnosis: not a time of day:" << val;
            m_timeOfDayRefused = true;
            text = QString::number(val);
        }
    } else if (m_currentRawId == 4 || m_currentRawId == 5) {
        // Raw ids 4 and 5 are shown with four decimals and no unit conversion.
        text = QString::number(val, 'f', 4);
    } else {
        // All other quantities go through convertUnit with the chosen unit code and are shown with
        // two decimals.
        const int unit = m_unitBox->count() > 0 ? m_unitBox->currentData().toInt() : 0;
        text = QString::number(convertUnit(val, std::uint8_t(unit)), 'f', 2);
    }
    m_valueText->setText(text);
}

void diagnosisWidget::newValueReceived(QString s)
{
    if (m_currentRawId == noneChosen)
        return;
    showInterval();
    // Raw id 0 is read as a count of days since 1970 and shown as a date. "365" gives 1971-01-01
    // where local time is not behind UTC, since midnight UTC is turned into local time first. Text
    // that is no such count, or lies a million days or more either way, is shown as it came.
    if (m_currentRawId == 0) {
        bool ok = false;
        const qint64 days = s.trimmed().toLongLong(&ok);
        if (ok && days > -1000000 && days < 1000000) {
            const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
            s = epoch.addDays(days).toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        } else {
            // Only the first 40 characters are logged.
            qDebug() << "diagnosis: not a count of days:" << s.left(40);
        }
    }
    m_valueText->setText(s);
}

void diagnosisWidget::valueChangedName(QString text, QString key)
{
    if (m_refilling)
        return;
    qDebug() << "name: " << key << "val: " << text;
    // A new unit shows the last reading again, converted.
    if (m_currentRawId != noneChosen && key == QLatin1String("Unit"))
        newValueReceived(m_lastValue);
}

void diagnosisWidget::nameEdited(QString text)
{
    if (m_currentSensorId == noneChosen)
        return;
    // Written on every keystroke; textEdited comes only from the user, not from the setText in
    // clickedOnSensor.
    ServerInterface::callServer(
        "writeSensorName", {{QStringLiteral("sensorID"), m_currentSensorId}, {QStringLiteral("name"), text}});
    m_currentSensorName = text;
    // The local copy is renamed too and the list rebuilt, because the id-only comparison in
    // checkForNew would not notice a new name.
    for (SensorInfo &sensor : m_sensors) {
        if (sensor.sensorId == m_currentSensorId)
            sensor.name = text;
    }
    // updateList selects the current sensor's row again.
    updateList();
}
