/*
 * Turns the system's network configurations into plain Configuration values, classifies them, and
 * resolves the demo server's host name. The manager's update and change signals all lead to
 * updateNetworkState, which converts every configuration and passes the list to evaluate. evaluate
 * keeps the local-network flag, clears the demo address or starts its lookup, and emits
 * stateChanged only when the flag or the address changed. The lookup runs asynchronously: lookedUp
 * stores the first address and emits demoAvailable, and m_lookupPending keeps a second lookup from
 * starting while one runs.
 */
#include "networkinfo.h"

#include <QDebug>
#include <QHostInfo>
#include <QSettings>

// The bearer classes are deprecated in Qt 5.15 but remain the way to follow the
// system's network configurations in Qt 5.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QNetworkConfigurationManager>

namespace {

// Copies validity and name, and folds the bearer type family into four values: every family other
// than unknown, Ethernet or WLAN becomes Other.
NetworkInfo::Configuration fromSystem(const QNetworkConfiguration &configuration)
{
    using Bearer = NetworkInfo::Configuration::Bearer;
    using State = NetworkInfo::Configuration::State;
    NetworkInfo::Configuration result;
    result.valid = configuration.isValid();
    result.name = configuration.name();
    switch (configuration.bearerTypeFamily()) {
    case QNetworkConfiguration::BearerUnknown:
        result.bearer = Bearer::Unknown;
        break;
    case QNetworkConfiguration::BearerEthernet:
        result.bearer = Bearer::Ethernet;
        break;
    case QNetworkConfiguration::BearerWLAN:
        result.bearer = Bearer::Wlan;
        break;
    default:
        result.bearer = Bearer::Other;
        break;
    }
    // Exact states only: Active includes the Discovered and Defined bits.
    const QNetworkConfiguration::StateFlags state = configuration.state();
    // A flag value equal to none of the three, Undefined included, maps to Undefined.
    if (state == QNetworkConfiguration::Active)
        result.state = State::Active;
    else if (state == QNetworkConfiguration::Discovered)
        result.state = State::Discovered;
    else if (state == QNetworkConfiguration::Defined)
        result.state = State::Defined;
    else
        result.state = State::Undefined;
    return result;
}

} // namespace

// Discovered and Undefined configurations count for nothing. Example: an Active unknown bearer
// named "enp3s0" sets both flags, one named "virtualbox0" sets neither, and an Active Other bearer
// sets only anyActive.
NetworkInfo::Classification NetworkInfo::classify(const QList<Configuration> &configurations)
{
    Classification result;
    for (const Configuration &configuration : configurations) {
        if (!configuration.valid
            || (configuration.state != Configuration::State::Active
                && configuration.state != Configuration::State::Defined))
            continue;
        const bool unknown = configuration.bearer == Configuration::Bearer::Unknown;
        if (unknown && configuration.name.startsWith(QLatin1String("virtual"), Qt::CaseInsensitive))
            continue;
        result.anyActive = true;
        if (configuration.bearer == Configuration::Bearer::Ethernet
            || configuration.bearer == Configuration::Bearer::Wlan
            || (unknown
                && (configuration.name.startsWith(QLatin1String("ethernet"), Qt::CaseInsensitive)
                    || configuration.name.startsWith(QLatin1String("en"), Qt::CaseInsensitive))))
            result.anyLocal = true;
    }
    return result;
}

QString NetworkInfo::demoHostNameKey()
{
    // Read by the constructor from QSettings, with defaultDemoHostName as the fallback.
    return QStringLiteral("Network/DemoServerHost");
}

QString NetworkInfo::defaultDemoHostName()
{
    return QStringLiteral("demo.veltora.com");
}

NetworkInfo::NetworkInfo(QObject *parent)
    : NetworkInfo(true, parent)
{
}

// The manager is always created, but without followSystem none of its signals is connected.
NetworkInfo::NetworkInfo(bool followSystem, QObject *parent)
    : QObject(parent)
    , m_demoHostName(QSettings().value(demoHostNameKey(), defaultDemoHostName()).toString())
    , m_manager(new QNetworkConfigurationManager(this))
{
    // Lets QHostAddress values pass through queued signal connections.
    qRegisterMetaType<QHostAddress>();
    if (!followSystem)
        return;
    // Each kind of change re-runs the full evaluation; the signal arguments are not used.
    connect(m_manager, &QNetworkConfigurationManager::updateCompleted, this,
            &NetworkInfo::updateNetworkState);
    connect(m_manager, &QNetworkConfigurationManager::configurationAdded, this,
            &NetworkInfo::updateNetworkState);
    connect(m_manager, &QNetworkConfigurationManager::configurationRemoved, this,
            &NetworkInfo::updateNetworkState);
    connect(m_manager, &QNetworkConfigurationManager::configurationChanged, this,
            &NetworkInfo::updateNetworkState);
}

NetworkInfo::~NetworkInfo() = default;

void NetworkInfo::updateNetworkState()
{
    QList<Configuration> configurations;
    // Every known configuration is converted, whatever its state; classify does the filtering.
    const QList<QNetworkConfiguration> all = m_manager->allConfigurations();
    for (const QNetworkConfiguration &configuration : all)
        configurations.append(fromSystem(configuration));
    evaluate(configurations);
}

QT_WARNING_POP

void NetworkInfo::evaluate(const QList<Configuration> &configurations)
{
    // Kept so that stateChanged fires only on a change of the local flag or the demo address.
    const bool previousLocal = m_localNetwork;
    const QHostAddress previousDemo = m_demoServerAddress;

    const Classification result = classify(configurations);
    if (!result.anyActive) {
        qDebug() << "No active network interfaces found!";
        // Clearing makes hasDemoServer false, so the next evaluation with an active network looks
        // the name up again.
        m_demoServerAddress.clear();
    } else {
        // Returns at once while an address is held or a lookup runs; a started lookup sets the
        // address later, in lookedUp, after this evaluation has compared it.
        checkDemoServer();
    }
    if (!result.anyLocal)
        qDebug() << "No local network interfaces found!";
    m_localNetwork = result.anyLocal;

    if (m_demoServerAddress != previousDemo || m_localNetwork != previousLocal)
        emit stateChanged();
}

void NetworkInfo::checkDemoServer()
{
    // A held address is never refreshed; only clearing it, after no active network or a failed
    // lookup, lets a new lookup start.
    if (hasDemoServer() || m_lookupPending)
        return;
    m_lookupPending = true;
    // The result comes back to lookedUp in this object's thread.
    QHostInfo::lookupHost(m_demoHostName, this, &NetworkInfo::lookedUp);
}

void NetworkInfo::lookedUp(const QHostInfo &info)
{
    // Cleared first, so that after a failure the next evaluation can try again.
    m_lookupPending = false;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        qDebug().noquote() << "Demo server lookup failed:" << info.errorString();
        // A failure clears the address but emits neither signal.
        m_demoServerAddress.clear();
        return;
    }
    // Only the first resolved address is kept.
    m_demoServerAddress = info.addresses().first();
    qDebug().noquote() << info.hostName() + QStringLiteral(" resolved to:") << m_demoServerAddress.toString();
    emit demoAvailable(m_demoServerAddress);
}
