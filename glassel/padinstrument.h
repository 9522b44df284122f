#pragma once

#include "background.h"
#include "configmanager.h"
#include "maininstrumentview.h"
#include "screenselection.h"
#include "udphbclient.h"
#include "updatenotifier.h"

#include <QHostAddress>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class FileLoader;
class NetworkInfo;
class QStackedLayout;
class QTimer;
class ServerInterface;
class SetupHelpScreen;
class StatusScreen;
class UpdateChecker;
class backlightclient;

// Glassel's one window: it finds the server, lets the user choose one of the
// screens the server knows and shows that screen's dashboard full-window,
// following the server's configuration changes, the screen's day and night
// background, the user font on the server and the setup mode, in which a
// large overlay names the screen. Pages: the status screen (index 0), the
// screen selection and the instrument page, with the setup overlay on top.
class PadInstrument : public QWidget
{
    Q_OBJECT
public:
    enum WarningState { NoWarning = 0, WarningShown = 3 };

    // Discovery, the link, the update offers and the timers, with the
    // network's defaults; tests bind discovery to their own address and
    // shorten the timers.
    struct Options
    {
        udpHBClient::Settings discovery;
        ConfigManager::Options link;
        UpdateNotifier::Options notifier;
        int reloadDelayMs = 200; // configuration reloads and resizes are coalesced
        int setupCheckMs = 3000; // the screen mode is read again while the overlay shows
        int networkCheckMs = 7000; // "Connecting..." turns into the timeout warning
        bool followSystemNetwork = true; // off: the network watch changes only by NetworkInfo::evaluate
    };

    explicit PadInstrument(bool muro);
    PadInstrument(bool muro, const Options &options);
    ~PadInstrument() override;

    // The settings group of the chosen screen and the colour scheme.
    static QString settingsGroup();
    // Whether a serial names one of the system's own display units.
    static bool isDisplayUnit(const QString &serial);
    // The application style sheet of a background.
    static QString styleSheet(Background bg);

    // For the owner's checks and the tests.
    QString serial() const { return m_serial; }
    QString layoutType() const { return m_layoutType; }
    int position() const { return m_position; }
    Background background() const { return m_background; }
    bool isMuro() const { return m_muro; }
    QString fontFamily() const { return m_fontFamily; }
    QVariantMap monitorConfig() const { return m_monitorConfig; }
    int warningState() const { return m_warningState; }
    QWidget *currentPage() const;
    StatusScreen *statusScreen() const { return m_statusScreen; }
    MainInstrumentView *instrumentView() const { return m_instrumentView; }
    QWidget *instrumentContainer() const { return m_instrumentContainer; }
    ScreenSelection *selection() const { return m_selection; }
    SetupHelpScreen *setupHelp() const { return m_setupHelp; }
    udpHBClient *discovery() const { return m_discovery; }
    NetworkInfo *networkInfo() const { return m_networkInfo; }
    backlightclient *backlight() const { return m_backlight; }
    UpdateChecker *updateChecker() const { return m_updateChecker; }
    UpdateNotifier *updateNotifier() const { return m_updateNotifier; }
    QPalette darkPalette() const { return m_darkPalette; }
    QPalette lightPalette() const { return m_lightPalette; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void reloadInstrument();
    void reloadScreenMode();
    void CreateInstrument();
    void exitInstrument();
    void setBackground(Background bg);
    void initInstrument();
    void showConnectionLabel();
    void showScreenSelection();
    void screenSelected(QString name);
    void muroModeChanged(bool enabled);
    void readConfig();
    void foundServer(QHostAddress address);
    void showincompatibleDevice();
    void showMultipleServers();
    void readSettings();
    void writeSettings();
    void showSetupHelp();
    void exitSetup();
    void updateNetworkInfo();
    void loadFont();
    void applyFont();
    void tapandholdTriggered();

private:
    // The overlay lies over the dashboard only: never over the selection or
    // the status page (no link, or a warning).
    bool setupHelpAllowed() const;

    udpHBClient *m_discovery = nullptr;
    QPointer<MainInstrumentView> m_instrumentView;
    QPointer<ScreenSelection> m_selection;
    QPointer<QWidget> m_instrumentContainer;
    SetupHelpScreen *m_setupHelp = nullptr;
    QTimer *m_reloadTimer = nullptr;
    QTimer *m_setupTimer = nullptr;
    QTimer *m_networkTimer = nullptr;
    ConfigManager *m_configLink = nullptr;
    ServerInterface *m_serverInterface = nullptr;
    StatusScreen *m_statusScreen = nullptr;
    NetworkInfo *m_networkInfo = nullptr;
    backlightclient *m_backlight = nullptr;
    FileLoader *m_fontLoader = nullptr;
    QStackedLayout *m_pages = nullptr;
    int m_warningState = NoWarning;
    QPalette m_darkPalette;
    QPalette m_lightPalette;
    QString m_serial;
    QVariantMap m_monitorConfig;
    QString m_layoutType = QStringLiteral("KR508L");
    QString m_fontFamily = QStringLiteral("DejaVuSans");
    int m_position = 0;
    Background m_background;
    bool m_muro;

    Options m_options;
    UpdateChecker *m_updateChecker = nullptr;
    UpdateNotifier *m_updateNotifier = nullptr;
};
