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
// whatever order they come back. An offer counts as made once it has been
// answered No or its Yes has started the update: a Yes that started nothing
// leaves it to come again. The program can hold the device offer back
// (while its link is set up, while the update page starts, runs an update
// or downloads) and the download offer (while the update page is busy); an
// offer that comes due meanwhile, or while a question of the notifier is
// open, is made once nothing holds it, if it is still due. A download asked
// and answered elsewhere (the update page asks it before an update) is the
// answer to the download offer, as if the notifier had asked. A Yes given
// after another server box was found is dropped and told; one given after
// the link to the same box was lost goes on when the link is back and set
// up and the devices are those offered, and is told otherwise.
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

    // What holds an offer back.
    enum OfferHold {
        LinkSetUp = 0x1, // the link to the server is not set up yet
        UpdateRunning = 0x2, // a device update or the firmware download runs
        UpdateStarting = 0x4, // the update page starts an update (waits for the device check, asks)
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
    // The download offer came due while held or while a question was open.
    bool downloadOfferPending() const { return m_downloadOfferPending; }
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
    // Holds the download offer back, or lets it go.
    void setDownloadOfferHeld(UpdateNotifier::OfferHold hold, bool held);
    // The user was asked elsewhere whether to download the missing archives,
    // and answered: the download offer counts as made and answered now.
    void downloadAnswered();

private slots:
    void sendVersionRequest();
    void replyFinished(QNetworkReply *reply);
    void handleDevices();
    void handleApplication();
    void handleDownload();
    void checkVersions();
    QJsonObject loadBuildinVersions();

private:
    // A device of a device offer: its version then, the version offered.
    struct OfferedDevice
    {
        QString version;
        QString available;
        QDateTime at; // when the offer was made

        bool sameVersions(const OfferedDevice &other) const
        {
            return version == other.version && available == other.available;
        }
    };
    using OfferedDevices = QHash<QString, OfferedDevice>; // by serial
    // What a device offer is made for: its devices and its throttle's values.
    struct DeviceOffer
    {
        OfferedDevices devices;
        QVariantMap values;
    };

    void promptApplicationUpdate(const QString &version);
    void promptDeviceUpdate(const DeviceOffer &offer);
    void promptDownload();
    bool ask(const QString &title, const QString &text);
    // Held while a question of the notifier is open, with what its answer
    // starts: offers that come due meanwhile wait, and are made after it.
    class Question
    {
    public:
        explicit Question(UpdateNotifier *notifier);
        ~Question();
        Question(const Question &) = delete;
        Question &operator=(const Question &) = delete;

    private:
        UpdateNotifier *m_notifier;
        bool m_outer;
    };
    // Makes the offers that waited for the question.
    void questionClosed();
    // Makes the download offer that waited, if nothing holds it now.
    void offerWaitingDownload();
    // Tells that a Yes to the device offer did not start the update, and why.
    void tellNotStarted(const QString &reason);
    // True when the offer of the group was made within the day for the same values.
    bool offeredWithinDay(const QString &group, const QVariantMap &values) const;
    // Records the offer of the group as made now.
    void recordOffer(const QString &group, const QVariantMap &values);
    // True when the offer of the group was made within the day for the same
    // values; otherwise records the offer and returns false.
    bool throttled(const QString &group, const QVariantMap &values);
    // Decides the device offer on the settled list.
    void offerDeviceUpdate();
    // An offer that is due (let go, or after a question) is decided on the
    // list as it is now, once it has settled.
    void decideDeviceOfferAgain();
    // The devices of the checker's list that need an update, as of now.
    OfferedDevices outdatedDevices() const;
    // The offer was answered No, or its Yes started the update.
    void recordDeviceOffer(const DeviceOffer &offer);
    // The names of the holds given.
    static QString holdText(int holds);
    // Starts the program; on failure tells so and returns false.
    bool launch(const QString &program, const QString &argument);
    void startSuccessor(const QString &program, const QString &argument);
    // Marovex beside the running program.
    QString marovexProgram() const;
    QString releaseNotesLink(const QString &version) const;

    Options m_options;
    bool m_appUpdatePending = false;
    bool m_filesReady = false;
    bool m_downloadPrompted = false;
    bool m_deviceUpdatesSupported = false;
    bool m_deviceOfferPending = false;
    bool m_downloadOfferPending = false;
    bool m_asking = false; // a question of the notifier is open
    int m_offerHolds = 0; // OfferHold flags of the device offer
    int m_downloadHolds = 0; // OfferHold flags of the download offer
    QString m_programName;
    QString m_programVersion;
    QVariantMap m_programVersions;
    QVariantMap m_deviceVersions;
    QJsonObject m_versionInfo;
    UpdateChecker *m_checker;
    QNetworkAccessManager *m_manager;
    QTimer *m_settleTimer;
    // The devices of the device offers of this run that were acted on.
    OfferedDevices m_offeredDevices;
};
