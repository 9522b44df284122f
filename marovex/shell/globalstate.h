#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Marovex's process-wide interface modes and what the connected server
// offers: day or night colours, demo, development and update modes, tablet
// mode, the Q9 device's model code, the settings-lock PIN and the server's
// supported features. Widget code reaches it through instance(); QML through
// the singleton "GlobalState" 1.0. Switching day mode also switches the
// application palette and style sheet.
class GlobalState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool DayMode READ dayMode WRITE setDayMode NOTIFY DayModeChanged)
    Q_PROPERTY(bool DemoMode READ demoMode WRITE setDemoMode NOTIFY DemoModeChanged)
    Q_PROPERTY(bool DevMode READ devMode WRITE setDevMode NOTIFY DevModeChanged)
    Q_PROPERTY(bool UpdateMode READ updateMode WRITE setUpdateMode NOTIFY UpdateModeChanged)
    Q_PROPERTY(bool TabletMode READ tabletMode WRITE setTabletMode NOTIFY TabletModeChanged)
    Q_PROPERTY(int ModelCode READ modelCode WRITE setModelCode NOTIFY ModelCodeChanged)
    Q_PROPERTY(QString Pin READ pin WRITE setPin NOTIFY PinChanged)
    Q_PROPERTY(QString PairingMarker READ pairingMarker CONSTANT)
public:
    static GlobalState *instance();

    // The setting that holds the key of generateAuthToken (64 hex digits).
    static QString authTokenKeySetting();
    // The four characters in front of the phone app's pairing code (a build
    // setting, VELTORA_PAIRING_MARKER).
    static QString pairingMarker();

    // The application style sheet: the common part followed by the day or
    // the night part.
    static QString styleSheet(bool day);
    // Window background and text: white on black at night, black on white by day.
    static QPalette palette(bool day);

    bool dayMode() const { return m_dayMode; }
    bool demoMode() const { return m_demoMode; }
    bool devMode() const { return m_devMode; }
    bool updateMode() const { return m_updateMode; }
    // The update page starts an update: it waits for the first device check
    // to end, or asks whether to fetch the missing archives. The program's
    // own update offers wait meanwhile.
    bool updateStarting() const { return m_updateStarting; }
    // The set-up after the link came up has ended, so the server's PIN has
    // been read and what the lock closes is closed: false from a lost link,
    // or the start of a set-up, until then. Answers held meanwhile wait for
    // it (LocateServer::linkReady()).
    bool lockJudged() const { return m_lockJudged; }
    bool tabletMode() const { return m_tabletMode; }
    int modelCode() const { return m_modelCode; }
    QString pin() const { return m_pin; }
    QStringList features() const { return m_features; }

    Q_INVOKABLE bool supportsFeature(const QString &feature) const;
    Q_INVOKABLE QColor adjustColor(const QColor &color) const;
    Q_INVOKABLE double convertToUnit(double data, int unit) const;
    Q_INVOKABLE QString modelName(int modelCode) const;
    Q_INVOKABLE QString unitName(int unit) const;
    Q_INVOKABLE QString formatValue(double value, const QVariantMap &config) const;
    // HMAC-SHA256 of the text's UTF-8 bytes under the configured key, as 64
    // lower-case hex digits; the empty text when no valid key is configured.
    Q_INVOKABLE QString generateAuthToken(const QString &text) const;

    // Back to the initial values without touching the application look
    // (tests reset the process-wide instance between cases).
    void reset();

signals:
    void DayModeChanged();
    void DemoModeChanged();
    void DevModeChanged();
    void UpdateModeChanged();
    void UpdateStartingChanged();
    void LockJudgedChanged();
    void TabletModeChanged();
    void ModelCodeChanged();
    void PinChanged();
    // The PIN went from empty to non-empty: the program has just been locked.
    void settingsLocked();
    // The update page asked whether to download the missing archives and
    // was answered: the program does not offer the download again.
    void updateDownloadAnswered();

public slots:
    void setDayMode(bool day);
    void setDemoMode(bool demo);
    void setDevMode(bool on);
    void setUpdateMode(bool on);
    void setUpdateStarting(bool on);
    void setLockJudged(bool judged);
    void setTabletMode(bool on);
    void setModelCode(int code);
    void setFeatures(const QStringList &features);
    void setPin(const QString &pin);

private:
    GlobalState() = default;

    bool m_dayMode = false;
    bool m_demoMode = false;
    bool m_devMode = false;
    bool m_updateMode = false;
    bool m_updateStarting = false;
    bool m_lockJudged = true;
    bool m_tabletMode = false;
    int m_modelCode = 0;
    QString m_pin;
    QStringList m_features;
};
