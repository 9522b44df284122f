#pragma once

#include "hostaddressmetatype.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QHostInfo;
class QNetworkConfigurationManager;

// Watches the computer's network configurations: is there a local network
// (wired or wireless) at all, and does the demo server's name resolve.
class NetworkInfo : public QObject
{
    Q_OBJECT
public:
    // What the evaluation needs of one network configuration.
    struct Configuration
    {
        enum class Bearer { Unknown, Ethernet, Wlan, Other };
        enum class State { Undefined, Defined, Discovered, Active };
        bool valid = true;
        State state = State::Active;
        Bearer bearer = Bearer::Unknown; // the bearer type family
        QString name;
    };
    struct Classification
    {
        bool anyActive = false;
        bool anyLocal = false;
    };
    // Counts configurations that are valid and exactly Active or Defined.
    // Ethernet and WLAN are local; so is an unknown bearer whose name begins
    // with "ethernet" or "en"; an unknown bearer named "virtual..." is ignored;
    // anything else (mobile networks) is active but not local.
    static Classification classify(const QList<Configuration> &configurations);

    // The settings key of the demo server's host name and its default.
    static QString demoHostNameKey();
    static QString defaultDemoHostName();

    explicit NetworkInfo(QObject *parent = nullptr);
    // Without following the system, only evaluate() changes the state (tests
    // feed their own configurations, whatever network the machine has).
    NetworkInfo(bool followSystem, QObject *parent);
    ~NetworkInfo() override;

    bool hasLocalNetwork() const { return m_localNetwork; }
    bool hasDemoServer() const { return !m_demoServerAddress.isNull(); }
    QHostAddress demoServerAddress() const { return m_demoServerAddress; }

    // Read from the settings at construction.
    QString demoHostName() const { return m_demoHostName; }
    void setDemoHostName(const QString &hostName) { m_demoHostName = hostName; }

    // One evaluation over the given configurations (updateNetworkState passes
    // the system's).
    void evaluate(const QList<Configuration> &configurations);

signals:
    void demoAvailable(const QHostAddress &address);
    void stateChanged();

public slots:
    void updateNetworkState();
    void checkDemoServer();
    void lookedUp(const QHostInfo &info);

private:
    bool m_localNetwork = true;
    bool m_lookupPending = false;
    QHostAddress m_demoServerAddress;
    QString m_demoHostName;
    QNetworkConfigurationManager *m_manager;
};
