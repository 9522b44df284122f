#pragma once

#include "updateinfo.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

class QTimer;
class udpHBClient;

// The maker's devices on the boat network, their versions, the current
// versions and whether anything needs an update. Devices come from the
// heartbeat client and from the server's device list.
class UpdateChecker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(UpdateState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QList<UpdateInfo> updateInfo READ updateInfo NOTIFY listChanged)
public:
    enum UpdateState { CheckRunning = 0, SystemUpToDate = 1, UpdatesRequired = 2, NoDevicesFound = 3 };
    Q_ENUM(UpdateState)

    struct Options
    {
        int runningMs = 3000; // the running phase ends this long after the last new device
    };

    explicit UpdateChecker(udpHBClient *client, QObject *parent = nullptr);
    UpdateChecker(udpHBClient *client, const Options &options, QObject *parent = nullptr);

    bool running() const { return m_running; }
    UpdateState state() const { return m_state; }
    QList<UpdateInfo> updateInfo() const { return m_list; }
    QMap<QString, QString> versions() const { return m_versions; }

    void loadServerDevices(const QVariantMap &devices);
    void setVersions(const QVariantMap &versions);
    QString imageFileName(const QString &type) const;
    QStringList neededFiles() const;
    // The needed archives the folder lacks as whole files. With clean, the
    // folder's other archives of this program (older versions than the
    // table's, cut ones) and their partial files are deleted; a whole archive
    // of a newer version than the table's (fetched while the cloud listed it,
    // the table now an older one) stays, as does any file that is not this
    // program's, any file named in inUse (the part file of a running
    // download) and any part file whose lock (PartFileLock) a download of
    // this or another process holds; the lock file of a part file that is
    // gone goes too, unless a download holds it. The firmware download
    // cleans only once the cloud answered an archive's request with success.
    QStringList missingFiles(const QDir &dir, bool clean, const QStringList &inUse = QStringList()) const;
    QVariantMap presentVersions() const;
    QByteArray systemHash() const;

    // What a type or version must look like to become part of a file name or URL.
    static bool isSafeName(const QString &text);
    static constexpr qint64 minimumArchiveSize = 1000000;

signals:
    void runningChanged();
    void stateChanged();
    void listChanged();
    void listUpdated();

private slots:
    void updateScreens();
    void updateQ9();
    void updateTilo();
    void updateState();
    void insertList(UpdateInfo info);
    void removeFromList(QString serial);

private:
    void runningTimeout();
    // The Q9 or Tilo record: merged while present, else removed.
    void mergeBeacon(bool present, const UpdateInfo &info);
    // Sets the entry's flag from the versions table; false when its type has
    // no table entry (the flag is then left as it is).
    bool markUpdateNeeded(UpdateInfo &info) const;
    // A name of this program's update archives (a type of the table at any
    // version) or of their partial download files, taken apart.
    struct OwnArchiveName
    {
        bool own = false;
        bool part = false; // the partial file of a download
        QString type; // the table's key
        QString version;
    };
    OwnArchiveName ownArchiveName(const QString &name) const;
    // A folder entry that is the lock (PartFileLock) of a part file of this
    // program's archives while that part file is not there, nor in inUse.
    bool isStrayPartLock(const QFileInfo &entry, const QStringList &inUse) const;
    // Removes such a lock unless a download holds it.
    static void removeStrayPartLock(const QFileInfo &entry);
    // An archive's name: prefix + version + suffix.
    static QString archivePrefix(const QString &type);
    static QString archiveSuffix();

    udpHBClient *m_client;
    QTimer *m_runningTimer;
    bool m_running = true;
    UpdateState m_state = CheckRunning;
    QList<UpdateInfo> m_list;
    QMap<QString, QString> m_versions;
};

bool isPreRelease(const QString &version);
bool isOlderVersion(const QString &current, const QString &available);
QDir firmwareFolder();
QUrl cloudBaseUrl();
QUrl versionsServiceUrl();
QUrl releaseNotesUrl();
