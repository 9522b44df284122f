#pragma once

#include "configmanager.h"
#include "serversession.h"
#include "udphbclient.h"
#include "updatenotifier.h"

#include <QHostAddress>
#include <QPalette>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class NetworkInfo;
class QQmlEngine;
class QQuickWidget;
class QStackedLayout;
class QTimer;
class ServerInterface;
class StatusScreen;
class UpdateChecker;

// Marovex's one top-level window. It owns everything that lives for the whole
// run (the QML engine, discovery, the network watch, the configuration link,
// the server interface) and decides from discovery and link events whether
// the status screen or the application page (top bar over the page stack with
// the dashboard) shows. Each time the link comes up it loads the server's
// definitions, modes, PIN and features into GlobalState.
class Marovex : public QWidget
{
    Q_OBJECT
public:
    enum State { Searching = 0, ServerFound = 1, Demo = 2, WarningShown = 3 };
    enum Index { StatusIndex = 0, ApplicationIndex = 1 };

    // Discovery and the timers with the network's defaults; tests bind
    // discovery to their own address and shorten the timers.
    struct Options
    {
        udpHBClient::Settings discovery;
        ConfigManager::Options link;
        UpdateNotifier::Options notifier;
        int networkCheckMs = 7000; // "Connecting..." turns into the timeout warning
        int demoOfferMs = 9000; // the demo is offered after start-up
        int reloadDelayMs = 200; // configuration reloads are coalesced
        bool followSystemNetwork = true; // off: the network watch changes only by NetworkInfo::evaluate
    };

    Marovex();
    explicit Marovex(const Options &options);
    ~Marovex() override;

    // True when the arguments hold "--update" as a whole argument, letter
    // case ignored.
    static bool hasUpdateArgument(const QStringList &arguments);
    // The settings group of the window's geometry.
    static QString settingsGroup();

    State state() const { return m_state; }
    int currentIndex() const;
    StatusScreen *statusScreen() const { return m_statusScreen; }
    NetworkInfo *networkInfo() const { return m_networkInfo; }
    udpHBClient *discovery() const { return m_discovery; }
    QQmlEngine *engine() const { return m_engine; }
    QQuickWidget *dashboard() const { return m_dashboard; }
    QQuickWidget *topBar() const { return m_topBar; }
    UpdateChecker *updateChecker() const { return m_updateChecker; }
    UpdateNotifier *updateNotifier() const { return m_updateNotifier; }
    bool isDemoOfferPending() const;

public slots:
    void aboutToQuit();
    void startDeviceUpdate();
    void startUpdateDownload();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void initSetup();
    void showConnectionStatus();
    void foundServer(const QHostAddress &address);
    void showIncompatibleDevice();
    void showMultipleServers();
    void showProtocolMismatch();
    void startDemoMode();
    void updateNetworkInfo();
    void reloadDashboard();
    void reloadEvents();
    // A call of code whose page or server has gone was refused.
    void callRefused(const QString &method, bool partial, bool userAction, ServerSession::Cause cause);
    // A write of the user's is not stored, or not confirmed.
    void writeNotStored(const QString &what, ServerSession::NotStored why, int httpStatus);

private:
    // Shows the line in the window's one notice. A refusal is told once
    // while the notice shows; a write that failed adds its line (once) to
    // the notice that shows, so that each setting not stored is named.
    void tell(const QString &line, bool addToShown);
    void showWarning(void (StatusScreen::*display)());
    void restoreGeometrySettings();
    // Opens the update page over the dashboard and calls the page's slot
    // (by name: the shell does not link the page). While an update or a
    // download runs, the running page is left alone.
    void openUpdatePage(const char *slot, const char *logLine);
    // Invokes the dashboard's QML function once the link is up and the
    // dashboard has loaded.
    void callDashboard(const char *function, const char *logLine);

    State m_state = Searching;
    // Counts the lost links: a set-up that sees it change stops.
    int m_linkGeneration = 0;
    QPalette m_palette;
    QStackedLayout *m_mainLayout = nullptr;
    QQuickWidget *m_dashboard = nullptr;
    QQuickWidget *m_topBar = nullptr;
    ConfigManager *m_configLink = nullptr;
    ServerInterface *m_serverInterface = nullptr;
    StatusScreen *m_statusScreen = nullptr;
    NetworkInfo *m_networkInfo = nullptr;
    udpHBClient *m_discovery = nullptr;
    UpdateChecker *m_updateChecker = nullptr;
    UpdateNotifier *m_updateNotifier = nullptr;
    QQmlEngine *m_engine = nullptr;
    QTimer *m_networkTimer = nullptr;
    QPointer<QTimer> m_demoTimer;
    QPointer<QMessageBox> m_refusalNotice;
    // The lines of the notice about to open.
    QStringList m_noticeLines;
    QTimer *m_reloadTimer = nullptr;
};
