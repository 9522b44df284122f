/*
 * Decides when to ask the user about a newer version of this program, about downloading device
 * firmware archives and about updating outdated devices, and acts on the answers. At construction
 * it requests the versions document; replyFinished stores it (emptied on error) and checkVersions
 * splits it into the program's platform entry and the device table, which goes to the checker.
 * Device offers wait for the checker's list to settle, for every hold to be let go and for no
 * question to be open. Each question runs inside a Question scope whose end retries what waited,
 * and offers are throttled per settings group to one a day for the same values.
 */
#include "updatenotifier.h"

#include "serversession.h"
#include "updatechecker.h"
#include "updatesettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>
#include <QUrlQuery>

#include <utility>

namespace {

// The throttle window: offered at 09:00, the same values at 08:59 the next day are still within it
// (86340 s), at 09:01 no longer (86460 s).
constexpr qint64 dayInSeconds = 86400;

} // namespace

// The built-in versions document lives in the static library's resources.
static void initUpdateResources()
{
    // The macro must be used outside any namespace, hence this free function; it makes
    // ":/versions.json" readable for loadBuildinVersions.
    Q_INIT_RESOURCE(update);
}

UpdateNotifier::UpdateNotifier(UpdateChecker *checker, QObject *parent)
    : UpdateNotifier(checker, Options(), parent)
{
}

UpdateNotifier::UpdateNotifier(UpdateChecker *checker, const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_programName(QCoreApplication::applicationName())
    , m_programVersion(QCoreApplication::applicationVersion())
    , m_checker(checker)
    , m_manager(new QNetworkAccessManager(this))
    , m_settleTimer(new QTimer(this))
{
    initUpdateResources();
    // Empty options get the real clock and process starter; the options can replace both.
    if (!m_options.now)
        m_options.now = [] { return QDateTime::currentDateTime(); };
    if (!m_options.startDetached)
        m_options.startDetached = [](const QString &program, const QStringList &arguments) {
            return QProcess::startDetached(program, arguments);
        };
    // Single shot, and every restart pushes the offer back: it fires settleMs after the last
    // change of the list.
    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(m_options.settleMs);
    connect(m_settleTimer, &QTimer::timeout, this, &UpdateNotifier::offerDeviceUpdate);
    if (m_checker) {
        // A state change starts a pending offer; a list change only delays one that is already
        // pending.
        connect(m_checker, &UpdateChecker::stateChanged, this, &UpdateNotifier::handleDevices);
        // A device that comes or goes while the offer waits: wait on.
        connect(m_checker, &UpdateChecker::listChanged, this, [this] {
            if (m_deviceOfferPending)
                m_settleTimer->start();
        });
    }
    // A stalled transfer is aborted after timeoutMs, and each reply is freed after finished has
    // been handled, so replyFinished must not keep it.
    m_manager->setTransferTimeout(m_options.timeoutMs);
    m_manager->setAutoDeleteReplies(true);
    connect(m_manager, &QNetworkAccessManager::finished, this, &UpdateNotifier::replyFinished);
    // Sent at once; the answer is handled later on the event loop.
    sendVersionRequest();
}

void UpdateNotifier::sendVersionRequest()
{
    QUrl url = versionsServiceUrl();
    // Without a host the check goes on with an empty document, queued so that checkVersions never
    // runs inside the constructor.
    if (!url.isValid()) {
        qInfo() << "ERROR during online update check:" << "no update cloud host is set";
        m_versionInfo = QJsonObject();
        QTimer::singleShot(0, this, &UpdateNotifier::checkVersions);
        return;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("application"), m_programName);
    query.addQueryItem(QStringLiteral("version"), m_programVersion);
    query.addQueryItem(QStringLiteral("platformType"), QSysInfo::productType());
    query.addQueryItem(QStringLiteral("platformVersion"), QSysInfo::productVersion());
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("%1-%2").arg(m_programName, m_programVersion));
    // The versions decide what is downloaded: no redirect away from HTTPS.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    qDebug() << "Version request query" << url;
    QNetworkReply *reply = UpdateSettings::get(m_manager, request);
    // A document past the limit is not read to its end.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maximumReplySize && reply->isRunning())
            reply->abort();
    });
}

void UpdateNotifier::replyFinished(QNetworkReply *reply)
{
    // Without an HTTP status (such as a network failure) this is 0, which the 2xx test below also
    // rejects.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // One byte past the limit is read, so a body exactly at the limit passes and a longer one is
    // caught.
    const QByteArray body = reply->isReadable() ? reply->read(maximumReplySize + 1) : QByteArray();
    QString error;
    // The first failure found is reported: network error or unreadable reply, then a non-2xx
    // status, then the size.
    if (reply->error() != QNetworkReply::NoError || !reply->isReadable())
        error = reply->errorString();
    else if (status < 200 || status > 299)
        error = QStringLiteral("HTTP status %1").arg(status);
    else if (body.size() > maximumReplySize)
        error = QStringLiteral("the versions document is larger than %1 bytes").arg(maximumReplySize);
    if (!error.isEmpty()) {
        qInfo() << "ERROR during online update check:" << error;
        // An error empties the document, so handleDownload offers no download this time; a body
        // that is not a JSON object keeps whatever document was there before.
        m_versionInfo = QJsonObject();
    } else {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (document.isObject())
            m_versionInfo = document.object();
        else
            qWarning() << "Received invalid version information server!";
    }
    QTimer::singleShot(0, this, &UpdateNotifier::checkVersions);
}

void UpdateNotifier::checkVersions()
{
    // The key is the lowercase OS type, e.g. "windows"; its entry maps program names to their
    // latest versions.
    const QString platform = QSysInfo::productType().toLower();
    if (m_versionInfo.contains(platform)) {
        m_programVersions = m_versionInfo.value(platform).toObject().toVariantMap();
        handleApplication();
    } else {
        qInfo() << "No version info available for:" << platform;
        m_programVersions.clear();
    }
    // Device table order: the cloud's "veltora" entry, else the map stored under
    // DeviceUpdates/versions (recordDeviceOffer writes one there), else the built-in document's
    // entry.
    if (m_versionInfo.contains(QLatin1String("veltora"))) {
        m_deviceVersions = m_versionInfo.value(QLatin1String("veltora")).toObject().toVariantMap();
    } else {
        qInfo() << "No version info available for devices, using known data.";
        const QVariantMap builtIn = loadBuildinVersions().value(QLatin1String("veltora")).toObject().toVariantMap();
        QSettings settings;
        settings.beginGroup(QStringLiteral("DeviceUpdates"));
        m_deviceVersions = settings.value(QStringLiteral("versions"), builtIn).toMap();
    }
    // The checker gets the table on every check, so its flags and missing files follow the newest
    // table.
    if (m_checker)
        m_checker->setVersions(m_deviceVersions);
    // Until supportDeviceUpdates is called no download is handled; that call then does it itself.
    if (m_deviceUpdatesSupported)
        handleDownload();
}

QJsonObject UpdateNotifier::loadBuildinVersions()
{
    // A missing or unparsable resource gives an empty object, and the built-in device table is
    // then an empty map.
    QFile file(QStringLiteral(":/versions.json"));
    QJsonDocument document;
    if (file.open(QIODevice::ReadOnly))
        document = QJsonDocument::fromJson(file.readAll());
    if (document.isEmpty())
        qWarning() << "Unable to load building version information!";
    return document.object();
}

bool UpdateNotifier::offeredWithinDay(const QString &group, const QVariantMap &values) const
{
    QSettings settings;
    settings.beginGroup(group);
    const QDateTime last = settings.value(QStringLiteral("lastCheck")).toDateTime();
    // Never recorded means an invalid time and false; otherwise every given value must equal the
    // stored one. E.g. AppUpdates recorded an hour ago with appVersion 1.2 is true, but after
    // moving to 1.3 it is false. Empty values leave only the time test.
    bool same = last.isValid() && last.secsTo(m_options.now()) <= dayInSeconds;
    for (auto it = values.cbegin(); same && it != values.cend(); ++it)
        same = settings.value(it.key()) == it.value();
    return same;
}

void UpdateNotifier::recordOffer(const QString &group, const QVariantMap &values)
{
    QSettings settings;
    settings.beginGroup(group);
    // Groups other than AppUpdates drop any appVersion key before the new values are written.
    if (group != QLatin1String("AppUpdates"))
        settings.remove(QStringLiteral("appVersion"));
    settings.setValue(QStringLiteral("lastCheck"), m_options.now());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.endGroup();
    // Written at once, so the record is on disk even when closeApplication follows right after.
    settings.sync();
}

bool UpdateNotifier::throttled(const QString &group, const QVariantMap &values)
{
    if (offeredWithinDay(group, values))
        return true;
    // The first pass of a day both lets the offer through and records it, so the offer counts as
    // made even when the caller then asks nothing.
    recordOffer(group, values);
    return false;
}

void UpdateNotifier::handleApplication()
{
    if (!m_programVersions.contains(m_programName))
        return;
    const QString latest = m_programVersions.value(m_programName).toString();
    qDebug() << "Latest version for" << m_programName << "is" << latest;
    if (!isOlderVersion(m_programVersion, latest))
        return;
    qDebug() << "Detected available updates for" << m_programName;
    // Keyed by the running version: after an upgrade the next older-than-latest case is offered
    // again at once.
    if (throttled(QStringLiteral("AppUpdates"), {{QStringLiteral("appVersion"), m_programVersion}}))
        return;
    // Never cleared in this file: for the rest of the run neither a download nor a device offer is
    // made beside it.
    m_appUpdatePending = true;
    promptApplicationUpdate(latest);
}

void UpdateNotifier::handleDevices()
{
    // Any other state leaves the pending flag as it is; offerDeviceUpdate clears it when it finds
    // the state changed.
    if (!m_checker || m_checker->state() != UpdateChecker::UpdatesRequired)
        return;
    // Decided once the list has settled: after a lost link the devices come
    // back one by one, and the call that changed the list (the set-up of the
    // link) must not wait behind the question.
    m_deviceOfferPending = true;
    m_settleTimer->start();
}

void UpdateNotifier::setDeviceOfferHeld(UpdateNotifier::OfferHold hold, bool held)
{
    const int before = m_offerHolds;
    // Holds are bits. Nothing is decided when a hold is added (before was 0) or while another
    // remains: with two holds set, letting go one leaves the other and returns.
    m_offerHolds = held ? m_offerHolds | hold : m_offerHolds & ~hold;
    if (before == 0 || m_offerHolds != 0)
        return;
    decideDeviceOfferAgain();
}

void UpdateNotifier::decideDeviceOfferAgain()
{
    // The state may have changed while held: still UpdatesRequired restarts the settle wait,
    // otherwise the pending offer is dropped.
    if (m_checker && m_checker->state() == UpdateChecker::UpdatesRequired)
        handleDevices();
    else
        m_deviceOfferPending = false;
}

void UpdateNotifier::setDownloadOfferHeld(UpdateNotifier::OfferHold hold, bool held)
{
    const int before = m_downloadHolds;
    m_downloadHolds = held ? m_downloadHolds | hold : m_downloadHolds & ~hold;
    // Let go: an offer that is due is made later, not within the code that
    // let go (the end of a download window).
    if (before != 0 && m_downloadHolds == 0 && m_downloadOfferPending)
        QTimer::singleShot(0, this, &UpdateNotifier::offerWaitingDownload);
}

void UpdateNotifier::downloadAnswered()
{
    // As the notifier's own offer: not again within the day for these
    // versions, and no device offer beside it in this run.
    qDebug() << "UpdateNotifier: the download was asked and answered on the update page; it is not offered again";
    // Same group and values as handleDownload's throttle, so that throttle holds for the day;
    // m_downloadPrompted keeps device offers away for the run.
    recordOffer(QStringLiteral("UpdateDownload"), {{QStringLiteral("versions"), m_deviceVersions}});
    m_downloadPrompted = true;
    m_downloadOfferPending = false;
}

void UpdateNotifier::offerWaitingDownload()
{
    // Everything is checked again, since holds or a question may have come back while the call was
    // queued.
    if (m_downloadOfferPending && m_downloadHolds == 0 && !m_asking)
        handleDownload();
}

QString UpdateNotifier::holdText(int holds)
{
    // Names the set bits from the enum's meta data, e.g. two held flags give "A, B"; used only in
    // log lines.
    const QMetaEnum names = QMetaEnum::fromType<OfferHold>();
    QStringList held;
    for (int i = 0; i < names.keyCount(); ++i) {
        if (holds & names.value(i))
            held << QString::fromLatin1(names.key(i));
    }
    return held.join(QStringLiteral(", "));
}

UpdateNotifier::OfferedDevices UpdateNotifier::outdatedDevices() const
{
    // Needs a checker (callers check it). Each flagged device is keyed by its serial, with its
    // version, the table's version for its type and the time now.
    const QDateTime now = m_options.now();
    const QMap<QString, QString> table = m_checker->versions();
    OfferedDevices outdated;
    const QList<UpdateInfo> devices = m_checker->updateInfo();
    for (const UpdateInfo &info : devices) {
        if (info.updateNeeded)
            outdated.insert(info.serial, {info.applicationVer, table.value(info.type), now});
    }
    return outdated;
}

void UpdateNotifier::recordDeviceOffer(const DeviceOffer &offer)
{
    const QDateTime now = m_options.now();
    // Kept in memory for this run, with the time of recording; the settings group gets the
    // whole-system values.
    for (auto it = offer.devices.cbegin(); it != offer.devices.cend(); ++it)
        m_offeredDevices.insert(it.key(), {it->version, it->available, now});
    recordOffer(QStringLiteral("DeviceUpdates"), offer.values);
}

void UpdateNotifier::offerDeviceUpdate()
{
    if (!m_checker || m_checker->state() != UpdateChecker::UpdatesRequired) {
        m_deviceOfferPending = false;
        return;
    }
    // Still pending: the last setDeviceOfferHeld that lets go decides it again.
    if (m_offerHolds != 0) {
        qDebug().noquote() << "UpdateNotifier: the device update offer waits:" << holdText(m_offerHolds);
        return; // still pending: made when let go
    }
    if (m_asking) {
        // The settle time can end within the box's own event loop.
        qDebug() << "UpdateNotifier: the device update offer waits: a question is open";
        return; // still pending: decided once the question has closed
    }
    // Decided from here on; an early return below drops the offer until handleDevices starts it
    // again.
    m_deviceOfferPending = false;
    const QDateTime now = m_options.now();
    const OfferedDevices outdated = outdatedDevices();
    if (outdated.isEmpty()) {
        qDebug() << "UpdateNotifier: no device needs an update; nothing is offered";
        return;
    }
    qDebug() << "Detected Veltora devices which can be updated.";
    // The same devices at the same versions are the same situation, whichever
    // of them are back yet and in whatever order they came.
    bool offeredBefore = true;
    for (auto it = outdated.cbegin(); offeredBefore && it != outdated.cend(); ++it) {
        const auto earlier = m_offeredDevices.constFind(it.key());
        offeredBefore = earlier != m_offeredDevices.cend() && earlier->sameVersions(*it)
            && earlier->at.isValid() && earlier->at.secsTo(now) <= dayInSeconds;
    }
    if (offeredBefore) {
        qDebug() << "UpdateNotifier: these devices were offered their update within the day";
        return;
    }
    // Returns without recording, so a later decision can still offer it.
    if (m_appUpdatePending || m_downloadPrompted)
        return; // offered neither beside the program update nor beside the download
    // The settings throttle covers the whole system and outlasts a restart, unlike the in-memory
    // record above.
    const DeviceOffer offer {outdated,
                             {{QStringLiteral("systemHash"), m_checker->systemHash()},
                              {QStringLiteral("versions"), m_checker->presentVersions()}}};
    // Only tested here; the offer is recorded once answered No or once the update starts.
    if (offeredWithinDay(QStringLiteral("DeviceUpdates"), offer.values))
        return;
    promptDeviceUpdate(offer);
}

void UpdateNotifier::handleDownload()
{
    const QDir folder = firmwareFolder();
    // Checked without cleaning, so nothing in the folder is deleted here.
    const QStringList missing = m_checker ? m_checker->missingFiles(folder, false) : QStringList();
    qDebug() << "Update folder:" << folder.absolutePath();
    if (missing.isEmpty()) {
        // All archives present: a Yes to the device offer then emits deviceUpdate instead of
        // launching the separate program.
        m_filesReady = true;
        m_downloadOfferPending = false;
        return;
    }
    // No cloud document this run (error or no host), so no download is offered even when the table
    // came from settings or the built-in file.
    if (m_versionInfo.isEmpty())
        return;
    // Waits with the pending flag set; setDownloadOfferHeld or questionClosed retries it.
    if (m_downloadHolds != 0 || m_asking) {
        m_downloadOfferPending = true;
        qDebug().noquote() << "UpdateNotifier: the download offer waits:"
                           << (m_downloadHolds != 0 ? holdText(m_downloadHolds)
                                                    : QStringLiteral("a question is open"));
        return;
    }
    m_downloadOfferPending = false;
    qDebug() << "Detected new dowloads for Veltora devices.";
    // Throttled by the device table, so a changed table is offered again the same day.
    if (throttled(QStringLiteral("UpdateDownload"), {{QStringLiteral("versions"), m_deviceVersions}}))
        return;
    // Set even when promptDownload returns at once, which keeps device offers away for the run.
    m_downloadPrompted = true;
    promptDownload();
}

void UpdateNotifier::supportDeviceUpdates()
{
    m_deviceUpdatesSupported = true;
    handleDownload();
}

QString UpdateNotifier::releaseNotesLink(const QString &version) const
{
    // The box renders rich text, so the address and the version are escaped.
    const QString address = releaseNotesUrl().toString().toHtmlEscaped();
    QString text = QStringLiteral("<a href=\"%1\" target=\"_blank\">Release Notes</a>").arg(address);
    if (!version.isEmpty())
        text += QStringLiteral(" for <b>v") + version.toHtmlEscaped() + QStringLiteral("</b>");
    return text;
}

// Saves the previous m_asking and sets it, so nested questions restore the outer state and only
// the outermost one reports its close.
UpdateNotifier::Question::Question(UpdateNotifier *notifier)
    : m_notifier(notifier)
    , m_outer(std::exchange(notifier->m_asking, true))
{
}

UpdateNotifier::Question::~Question()
{
    m_notifier->m_asking = m_outer;
    if (!m_outer)
        m_notifier->questionClosed();
}

void UpdateNotifier::questionClosed()
{
    // The device offer is decided again at once (restarting the settle wait); the download offer
    // is queued.
    if (m_deviceOfferPending)
        decideDeviceOfferAgain();
    if (m_downloadOfferPending)
        QTimer::singleShot(0, this, &UpdateNotifier::offerWaitingDownload);
}

bool UpdateNotifier::ask(const QString &title, const QString &text)
{
    // The box runs its own event loop: timers and signals are handled while it is open, which is
    // why m_asking guards the offers. A parent that is not a widget gives a box without parent.
    return QMessageBox::question(qobject_cast<QWidget *>(parent()), title, text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

void UpdateNotifier::promptApplicationUpdate(const QString &version)
{
    qInfo() << "Notify user about application updates!";
    const QString text = QStringLiteral("A new version of ") + m_programName.toHtmlEscaped()
                         + QStringLiteral(" is available.<br>See ") + releaseNotesLink(version)
                         + QStringLiteral("<br><br>Download and install the update now?");
    const Question question(this);
    if (ask(m_programName + QStringLiteral(" update available"), text))
        startWindowsUpdate();
}

void UpdateNotifier::promptDownload()
{
    // No download question while the program update is pending.
    if (m_appUpdatePending)
        return;
    qInfo() << "Notify user about missing firmware files!";
    const QString text = QStringLiteral(
        "New Veltora device updates are available!<br>The download is typically less than 200MB.<br><br>"
        "Do you want to download updates now?<br>You can install at any time later.");
    const Question question(this);
    if (ask(QStringLiteral("Veltora update download"), text))
        emit updateDownload();
}

void UpdateNotifier::promptDeviceUpdate(const DeviceOffer &offer)
{
    qInfo() << "Notify user about system updates!";
    // The release notes name the Q9 entry of the present versions; without one the link has no
    // version.
    const QString version
        = offer.values.value(QStringLiteral("versions")).toMap().value(QStringLiteral("Q9")).toString();
    const QString text = QStringLiteral("Your Veltora devices can be updated.<br>See ") + releaseNotesLink(version)
                         + QStringLiteral("<br><br>Install software updates now?<br>This will take about 5 minutes.");
    // The offer was made for the devices of the server in front of the user.
    const int generation = ServerSession::generation();
    const Question question(this);
    if (!ask(QStringLiteral("Veltora device updates"), text)) {
        // No is recorded in memory and settings, so the same devices are not asked again within
        // the day.
        recordDeviceOffer(offer);
        return;
    }
    // A Yes that starts nothing leaves the offer to come again, once nothing
    // holds it.
    const auto notStarted = [this](const QString &reason) {
        tellNotStarted(reason);
        m_deviceOfferPending = true;
    };
    if (ServerSession::generation() != generation) {
        qInfo() << "UpdateNotifier: the server changed while the device update was offered; the answer is dropped";
        notStarted(QStringLiteral("The connection to the server box changed while the question was open."));
        return;
    }
    if (m_offerHolds != 0) {
        qInfo().noquote() << "UpdateNotifier: the device update is not started meanwhile:"
                          << holdText(m_offerHolds);
        // A held link set-up gives its own reason; any other hold is reported as a running update.
        notStarted((m_offerHolds & LinkSetUp)
                       ? QStringLiteral("The connection to the server box is not set up.")
                       : QStringLiteral("An update is running."));
        return;
    }
    // The same box, set up (the link may have been lost and come back
    // meanwhile): the answer stands for the devices offered.
    const OfferedDevices now = outdatedDevices();
    // Same serials at the same versions: offered A at 1.0 with 1.2 available, now A at 1.1, and
    // the answer is dropped.
    bool same = now.size() == offer.devices.size();
    for (auto it = now.cbegin(); same && it != now.cend(); ++it) {
        const auto offered = offer.devices.constFind(it.key());
        same = offered != offer.devices.cend() && offered->sameVersions(*it);
    }
    if (!same) {
        qInfo() << "UpdateNotifier: the devices changed while the device update was offered; the answer is dropped";
        notStarted(QStringLiteral("The devices changed while the question was open."));
        return;
    }
    // Acts for the server of now: the box and the devices are those offered.
    const ServerSession::Run current;
    // Archives present: recorded and handed on through deviceUpdate while this program stays open.
    if (m_filesReady) {
        recordDeviceOffer(offer);
        emit deviceUpdate();
        return;
    }
    // A failed launch has already been told in launch; the offer is not recorded and the flag is
    // left as it is.
    if (!launch(marovexProgram(), QStringLiteral("--update")))
        return;
    recordDeviceOffer(offer);
    emit closeApplication();
}

void UpdateNotifier::tellNotStarted(const QString &reason)
{
    // Not modal: nothing waits on it.
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Veltora device updates"),
                                reason + QStringLiteral("\nThe device update was not started."), QMessageBox::Ok,
                                qobject_cast<QWidget *>(parent()));
    box->setObjectName(QStringLiteral("deviceUpdateNotStarted"));
    ServerSession::markNotice(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

bool UpdateNotifier::launch(const QString &program, const QString &argument)
{
    // Detached, so the started program outlives this one, which closes on success.
    if (m_options.startDetached(program, {argument}))
        return true;
    qWarning().noquote() << "UpdateNotifier: could not start" << program << argument;
    // What the Yes did not start is told, whatever the server did meanwhile.
    const QPointer<QMessageBox> box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Update"),
        QStringLiteral("The update could not be started:\n%1").arg(QDir::toNativeSeparators(program)),
        QMessageBox::Ok, qobject_cast<QWidget *>(parent()));
    box->setObjectName(QStringLiteral("updateNotStarted"));
    ServerSession::markNotice(box);
    box->exec();
    delete box.data(); // unless its window went with it
    return false;
}

void UpdateNotifier::startSuccessor(const QString &program, const QString &argument)
{
    // Closes only on success; a failure has already been shown to the user.
    if (launch(program, argument))
        emit closeApplication();
}

QString UpdateNotifier::marovexProgram() const
{
    // The programFolder option overrides the running executable's folder, e.g. "/opt/app/bin"
    // gives "/opt/app/bin/marovex" outside Windows.
    const QString folder = m_options.programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                             : m_options.programFolder;
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("Marovex.exe");
#else
    const QString name = QStringLiteral("marovex");
#endif
    return QDir(folder).absolutePath() + QLatin1Char('/') + name;
}

void UpdateNotifier::startDeviceUpdate()
{
    startSuccessor(marovexProgram(), QStringLiteral("--update"));
}

void UpdateNotifier::startWindowsUpdate()
{
    QDir folder(m_options.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_options.programFolder);
    // The installer sits one folder above the program: C:/App/bin gives C:/App/setup.exe. At a
    // root cdUp fails and the folder stays as it is.
    folder.cdUp();
    startSuccessor(folder.absolutePath() + QStringLiteral("/setup.exe"), QStringLiteral("--updater"));
}
