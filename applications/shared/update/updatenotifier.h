#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class UpdateChecker;

// Asks the update cloud once per start for the current versions and offers,
// at most once a day for the same situation, a program update, a firmware
// download and a device update.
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
        QString programFolder; // empty: the running program's folder
    };

    static constexpr qint64 maximumReplySize = 1024 * 1024;

    UpdateNotifier(UpdateChecker *checker, QObject *parent = nullptr);
    UpdateNotifier(UpdateChecker *checker, const Options &options, QObject *parent = nullptr);

    bool appUpdatePending() const { return m_appUpdatePending; }
    bool filesReady() const { return m_filesReady; }
    bool downloadPrompted() const { return m_downloadPrompted; }
    bool deviceUpdatesSupported() const { return m_deviceUpdatesSupported; }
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
    // True when the offer of the group was made within the day for the same values;
    // otherwise records the offer and returns false.
    bool throttled(const QString &group, const QVariantMap &values);
    void startSuccessor(const QString &program, const QString &argument);
    QString releaseNotesLink(const QString &version) const;

    Options m_options;
    bool m_appUpdatePending = false;
    bool m_filesReady = false;
    bool m_downloadPrompted = false;
    bool m_deviceUpdatesSupported = false;
    QString m_programName;
    QString m_programVersion;
    QVariantMap m_programVersions;
    QVariantMap m_deviceVersions;
    QJsonObject m_versionInfo;
    UpdateChecker *m_checker;
    QNetworkAccessManager *m_manager;
};
