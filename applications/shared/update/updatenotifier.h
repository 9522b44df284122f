#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class UpdateChecker;

// Asks the update cloud once per start for the current versions and offers,
// at most once a day for the same situation, a program update, a firmware
// download and a device update. The device update is offered on the whole
// set of devices once the checker's list has settled, never from within the
// call that changed the list (a set-up goes on meanwhile); devices offered
// within the day at the same versions are not offered again in the run, in
// whatever order they come back. The program can hold the device offer
// back (while its link is set up, while an update or download runs); an
// offer that comes due meanwhile is made once nothing holds it, if it is
// still due. A Yes given after the server changed is dropped.
class UpdateNotifier : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        // Starts a program detached; false when it could not be started.
        std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
        int timeoutMs = 5000; // the versions request
        int settleMs = 3000; // the device offer waits this long after the last change of the device list
        QString programFolder; // empty: the running program's folder
    };

    static constexpr qint64 maximumReplySize = 1024 * 1024;

    // What holds the device offer back.
    enum OfferHold {
        LinkSetUp = 0x1, // the link to the server is not set up yet
        UpdateRunning = 0x2, // a device update or the firmware download runs
    };
    Q_ENUM(OfferHold)

    UpdateNotifier(UpdateChecker *checker, QObject *parent = nullptr);
    UpdateNotifier(UpdateChecker *checker, const Options &options, QObject *parent = nullptr);

    bool appUpdatePending() const { return m_appUpdatePending; }
    bool filesReady() const { return m_filesReady; }
    bool downloadPrompted() const { return m_downloadPrompted; }
    bool deviceUpdatesSupported() const { return m_deviceUpdatesSupported; }
    // Updates are required and the device offer waits for the list to settle.
    bool deviceOfferPending() const { return m_deviceOfferPending; }
    bool deviceOfferHeld() const { return m_offerHolds != 0; }
    QJsonObject versionInfo() const { return m_versionInfo; }
    QVariantMap deviceVersions() const { return m_deviceVersions; }
    QVariantMap programVersions() const { return m_programVersions; }

signals:
    void deviceUpdate();
    void updateDownload();
    void closeApplication();

public slots:
    void supportDeviceUpdates();
    void startDeviceUpdate();
    void startWindowsUpdate();
    // Holds the device offer back, or lets it go.
    void setDeviceOfferHeld(UpdateNotifier::OfferHold hold, bool held);

private slots:
    void sendVersionRequest();
    void replyFinished(QNetworkReply *reply);
    void handleDevices();
    void handleApplication();
    void handleDownload();
    void checkVersions();
    QJsonObject loadBuildinVersions();

private:
    void promptApplicationUpdate(const QString &version);
    void promptDeviceUpdate(const QString &version);
    void promptDownload();
    bool ask(const QString &title, const QString &text);
    // Tells that a Yes to the device offer did not start the update, and why.
    void tellNotStarted(const QString &reason);
    // True when the offer of the group was made within the day for the same values;
    // otherwise records the offer and returns false.
    bool throttled(const QString &group, const QVariantMap &values);
    // Decides the device offer on the settled list.
    void offerDeviceUpdate();
    // The names of what holds the device offer back.
    QString offerHoldText() const;
    void startSuccessor(const QString &program, const QString &argument);
    QString releaseNotesLink(const QString &version) const;

    Options m_options;
    bool m_appUpdatePending = false;
    bool m_filesReady = false;
    bool m_downloadPrompted = false;
    bool m_deviceUpdatesSupported = false;
    bool m_deviceOfferPending = false;
    int m_offerHolds = 0; // OfferHold flags
    QString m_programName;
    QString m_programVersion;
    QVariantMap m_programVersions;
    QVariantMap m_deviceVersions;
    QJsonObject m_versionInfo;
    UpdateChecker *m_checker;
    QNetworkAccessManager *m_manager;
    QTimer *m_settleTimer;
    // The devices of the device offers of this run, by serial.
    struct OfferedDevice
    {
        QString version; // the device's version then
        QString available; // the version offered
        QDateTime at;
    };
    QHash<QString, OfferedDevice> m_offeredDevices;
};
