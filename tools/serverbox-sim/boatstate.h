#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

// One value the simulated server box computes, in base units.
struct SimValue
{
    enum Format { Double = 0, Text = 1, Integer = 2 };

    int id = 0;
    QString name;
    int type = 0;        // the server's value type code ("Type")
    int configGroup = 0; // "ConfigGroup", 0 when absent
    Format format = Double;
    QVariant value;      // double, QString or integer, in base units
    int status = 1;      // status byte sent with the value

    // Live motion: value = base + amplitude * sin(2 pi t / period), wrapped into
    // [0, wrap) when wrap > 0.
    double base = 0.0;
    double amplitude = 0.0;
    double period = 0.0;
    double phase = 0.0;
    double wrap = 0.0;

    // A value the box works out from another one: the value `from` minus a
    // setting of the box (configuration id and key; 0 when not stored), with
    // the status of `from`. 0: the value stands on its own.
    int from = 0;
    int settingConfig = 0;
    QString settingKey;

    // Where the live motion puts the value at the time in seconds.
    double positionAt(double seconds) const;
};

// The boat as the simulated server box sees it: the value catalogue and the
// current values. Loaded from a JSON scenario; a built-in default boat is used
// when no file is given. In live mode the values move like a boat sailing; in
// deterministic mode they only change when a test sets them.
class BoatState : public QObject
{
    Q_OBJECT
public:
    explicit BoatState(QObject *parent = nullptr);

    // Replaces the catalogue with the scenario's. Returns false and keeps the
    // current catalogue when the document is not a valid scenario.
    bool loadScenario(const QByteArray &json, QString *error = nullptr);
    bool loadScenarioFile(const QString &fileName, QString *error = nullptr);
    static QByteArray defaultScenario();

    // The whole scenario document as loaded (later surfaces read their parts).
    QJsonObject scenario() const { return m_scenario; }

    bool contains(int id) const { return m_values.contains(id); }
    SimValue value(int id) const;
    // Null when the id is not in the catalogue; valid until the next change.
    // A derived value is worked out as it is asked for.
    const SimValue *find(int id) const;
    QVector<int> ids() const;

    // Where derived values read the box's settings: the number stored under
    // the key of the configuration, NaN when there is none.
    using SettingReader = std::function<double(int configId, const QString &key)>;
    void setSettingReader(SettingReader reader) { m_settingReader = std::move(reader); }

    // Sets the value; a derived value set by hand stands on its own from then on.
    void setValue(int id, const QVariant &value, int status = 1);
    void setStatus(int id, int status);

    // Moves every live value to its position at the given time in seconds.
    void advanceTo(double seconds);
    // Sails the boat on to the given time in seconds (the first call only
    // starts the clock): the position (119, 120) moves at the speed over
    // ground (104) along the course (105), the trip figures grow (1339 time,
    // 1340 over ground, 109 through the water at 103, 1343 their average), and
    // GPS date (124), GPS time of day (121) and local time of day (122) follow
    // `now`. Values the boat does not have are left out.
    void sail(double seconds, const QDateTime &now);

signals:
    void scenarioLoaded();

private:
    QJsonObject m_scenario;
    QHash<int, SimValue> m_values;
    // The derived values as last worked out, one entry per derived id from
    // the load on, so that what find() returned stays where it is.
    mutable QHash<int, SimValue> m_derived;
    SettingReader m_settingReader;
    double m_sailedTo = -1.0;
};
