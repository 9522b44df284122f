#include "updatenotifier.h"

#include "logcapture.h"
#include "marovextestmain.h"
#include "serversession.h"
#include "testaddresses.h"
#include "updatechecker.h"
#include "updatecloud.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QTest>
#include <QVector>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

constexpr quint16 cloudPort = 8443;

struct Box
{
    QString title;
    QString text;
};

// Answers the modal boxes as a user would, one answer per box in order
// (Yes when the answers run out), and remembers what they said. A box is
// looked at once the event loop has run again: one that Marovex's
// application object does not show is rejected by a queued call, and is
// neither seen nor answered.
class User : public QObject
{
public:
    User()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            for (int i = m_seen.size() - 1; i >= 0; --i) {
                if (!m_seen.at(i))
                    m_seen.remove(i);
            }
            if (!box || m_seen.contains(box))
                return;
            m_seen << box;
            const QPointer<QMessageBox> seen(box);
            QMetaObject::invokeMethod(
                this,
                [this, seen] {
                    if (seen && seen->isVisible())
                        answer(seen);
                },
                Qt::QueuedConnection);
        });
        m_timer.start(10);
    }
    QList<bool> answers;
    QList<Box> boxes;
    std::function<void()> beforeAnswer; // what happens while the first box is open
    int mostOpen = 0; // questions open at once

    QStringList titles() const
    {
        QStringList result;
        for (const Box &box : boxes)
            result << box.title;
        return result;
    }

private:
    void answer(const QPointer<QMessageBox> &box)
    {
        boxes.append({box->windowTitle(), box->text()});
        int open = 0;
        for (QWidget *window : QApplication::topLevelWidgets())
            open += qobject_cast<QMessageBox *>(window) && window->isVisible() && window->isModal() ? 1 : 0;
        mostOpen = std::max(mostOpen, open);
        if (const auto before = std::exchange(beforeAnswer, {}))
            before();
        if (!box)
            return;
        const bool yes = answers.isEmpty() ? true : answers.takeFirst();
        QAbstractButton *button = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
        if (!button)
            button = box->button(QMessageBox::Ok);
        QVERIFY(button);
        button->click();
    }

    QTimer m_timer;
    QVector<QPointer<QMessageBox>> m_seen;
};

// The visible top-level box of that name once the event loop has run again
// (a box that is not shown is rejected by a queued call).
QMessageBox *shownBox(const QString &name)
{
    QCoreApplication::processEvents();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name && window->isVisible())
            return qobject_cast<QMessageBox *>(window);
    }
    return nullptr;
}

QString platform()
{
    return QSysInfo::productType().toLower();
}

QByteArray document(const QString &marovex, const QVariantMap &devices = {{"Q9", "3.6.1"}})
{
    QJsonObject object;
    object.insert("veltora", QJsonObject::fromVariantMap(devices));
    object.insert(platform(), QJsonObject {{"Marovex", marovex}, {"Glassel", "3.6.0"}});
    return QJsonDocument(object).toJson();
}

QDateTime today(int hour, int minute)
{
    return QDateTime(QDate(2026, 6, 2), QTime(hour, minute));
}

const QVariantMap builtInDevices {{"PANOLA", "3.5.6-beta2"}, {"PANOLA2", "3.6.0-beta7"}, {"Q9", "3.6.1"},
                                  {"MURO", "3.5.5"},         {"KYP", "1.5.4"},           {"TILO", "1.1.0"},
                                  {"KYPMINI", "1.1.3"},      {"KYP2", "1.5.4"}};

} // namespace

// The update notifier against the test update cloud over HTTPS, with its
// boxes answered by a simulated user, its clock and its process starter
// injected.
class tst_UpdateNotifier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void builtInVersions();
    void requestQueryAndUserAgent();
    void noAnswer_data();
    void noAnswer();
    void programThrottle_data();
    void programThrottle();
    void deviceBoxAgainForOtherDevices();
    void sameDevicesBackNoSecondBox_data();
    void sameDevicesBackNoSecondBox();
    void startOrders_data();
    void startOrders();
    void boxExclusions();
    void deviceUpdateAnswers_data();
    void deviceUpdateAnswers();
    void yesAfterServerChangeDropped_data();
    void yesAfterServerChangeDropped();
    void heldOfferComesWhenLetGo_data();
    void heldOfferComesWhenLetGo();
    void noSecondQuestionWhileOpen();
    void heldDownloadOfferComesWhenLetGo_data();
    void heldDownloadOfferComesWhenLetGo();
    void outdatedDeviceGoneNoOffer();
    void programUpdateYes();
    void failedStart_data();
    void failedStart();
    void startsMarovexBesideItself_data();
    void startsMarovexBesideItself();
    void escapedTexts();

private:
    struct Run
    {
        std::unique_ptr<UpdateChecker> checker;
        std::unique_ptr<UpdateNotifier> notifier;
    };
    // A checker that knows a Q9 at the given version, and a notifier on it
    // that starts programs through the test's starter, in m_install's "bin".
    Run start(const QString &q9Version = "3.6.1", bool supportFirst = false);
    // The same with the notifier's own process starter, in programFolder.
    Run startWithOwnStarter(const QString &q9Version, const QString &programFolder);
    // What both build on: the test's clock and timeout, the rest as given.
    Run makeRun(const QString &q9Version, UpdateNotifier::Options options);
    void waitForChecked(const Run &run);
    void fillFirmwareFolder(const QStringList &names);

    UpdateCloud m_cloud;
    QDateTime m_now = today(10, 0);
    bool m_startWorks = true;
    QList<QStringList> m_started;
    int m_timeoutMs = 5000;
    static constexpr int settleMs = 200;
    QTemporaryDir m_install; // the program's folder is its "bin"
};

void tst_UpdateNotifier::initTestCase()
{
    QCoreApplication::setOrganizationName("Veltora");
    QCoreApplication::setApplicationName("Marovex");
    QCoreApplication::setApplicationVersion("3.6.0");
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(QDir(m_install.path()).mkpath("bin"));
    const QString certs = QStringLiteral(TESTCLOUD_CERT_DIR);
    QVERIFY(m_cloud.start(TestAddress::host(TestAddress::UpdateCloud), cloudPort, certs + "/cloud-cert.pem",
                          certs + "/cloud-key.pem"));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslCertificate::fromPath(certs + "/cloud-cert.pem"));
    QSslConfiguration::setDefaultConfiguration(ssl);
}

void tst_UpdateNotifier::init()
{
    QSettings settings;
    settings.clear();
    settings.setValue("Update/cloudHost", m_cloud.hostSetting());
    settings.setValue("Update/releaseNotesHost", m_cloud.hostSetting());
    settings.sync();
    QDir folder = firmwareFolder();
    QVERIFY(folder.removeRecursively());
    m_cloud.setVersions(UpdateCloud::VersionsAnswer::Document, document("3.6.0"));
    m_cloud.clearRequests();
    m_now = today(10, 0);
    m_startWorks = true;
    m_started.clear();
    m_timeoutMs = 5000;
}

namespace {

std::unique_ptr<UpdateChecker> checkerWithQ9(const QString &q9Version)
{
    auto checker = std::make_unique<UpdateChecker>(nullptr, UpdateChecker::Options {0});
    if (!QTest::qWaitFor([&] { return !checker->running(); }, 5000))
        qWarning() << "the checker's running phase did not end";
    if (!q9Version.isEmpty())
        checker->loadServerDevices({{"Q9", QVariantMap {{"Serial", "Q9-2231"}, {"ApplicationVer", q9Version}}}});
    return checker;
}

} // namespace

tst_UpdateNotifier::Run tst_UpdateNotifier::makeRun(const QString &q9Version, UpdateNotifier::Options options)
{
    Run run;
    run.checker = checkerWithQ9(q9Version);
    options.now = [this] { return m_now; };
    options.timeoutMs = m_timeoutMs;
    options.settleMs = settleMs;
    run.notifier = std::make_unique<UpdateNotifier>(run.checker.get(), options);
    return run;
}

tst_UpdateNotifier::Run tst_UpdateNotifier::start(const QString &q9Version, bool supportFirst)
{
    UpdateNotifier::Options options;
    options.startDetached = [this](const QString &program, const QStringList &arguments) {
        m_started.append(QStringList {program} + arguments);
        return m_startWorks;
    };
    options.programFolder = m_install.path() + "/bin";
    Run run = makeRun(q9Version, options);
    if (supportFirst)
        run.notifier->supportDeviceUpdates();
    return run;
}

tst_UpdateNotifier::Run tst_UpdateNotifier::startWithOwnStarter(const QString &q9Version,
                                                                const QString &programFolder)
{
    UpdateNotifier::Options options;
    options.programFolder = programFolder;
    return makeRun(q9Version, options);
}

void tst_UpdateNotifier::waitForChecked(const Run &run)
{
    // checkVersions always hands a table to the checker (the built-in one is
    // never empty), and runs to its end before the test sees it: the boxes it
    // opens are modal, answered and acted on within it. A device offer it
    // brings about follows once the device list has settled.
    QTRY_VERIFY_WITH_TIMEOUT(!run.notifier->deviceVersions().isEmpty() && !run.notifier->deviceOfferPending(),
                             10000);
}

void tst_UpdateNotifier::fillFirmwareFolder(const QStringList &names)
{
    const QDir folder = firmwareFolder();
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(UpdateCloud::makeArchive(1000001)) == 1000001);
    }
}

void tst_UpdateNotifier::builtInVersions()
{
    QFile file(":/versions.json");
    UpdateChecker checker(nullptr);
    Q_UNUSED(checker) // the resource comes with the library
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(object.value("veltora").toObject().toVariantMap(), builtInDevices);
    const QVariantMap marovex {{"windows", "3.6.0"}, {"osx", "3.5.3"}, {"android", "3.5.3"}, {"ios", "3.5.3"},
                               {"gentoo", "3.6.0"}};
    const QVariantMap glassel {{"windows", "3.6.0"}, {"osx", "3.5.2"}, {"android", "3.5.2"}, {"ios", "3.5.2"},
                               {"gentoo", "3.6.0"}};
    const QVariantMap deckling {{"windows", "3.6.0"}, {"osx", "3.3.0"}, {"android", "3.5.2"}, {"ios", "3.3.0"},
                                {"gentoo", "3.6.0"}};
    for (auto it = marovex.cbegin(); it != marovex.cend(); ++it) {
        const QJsonObject programs = object.value(it.key()).toObject();
        QCOMPARE(programs.size(), 3);
        QCOMPARE(programs.value("Marovex").toString(), it.value().toString());
        QCOMPARE(programs.value("Glassel").toString(), glassel.value(it.key()).toString());
        QCOMPARE(programs.value("Deckling").toString(), deckling.value(it.key()).toString());
    }
}

void tst_UpdateNotifier::requestQueryAndUserAgent()
{
    User user;
    QSignalSpy received(&m_cloud, &UpdateCloud::requestReceived);
    Run run = start();
    waitForChecked(run);
    QCOMPARE(m_cloud.requests().size(), 1);
    const UpdateCloud::Request request = m_cloud.requests().at(0);
    QCOMPARE(request.path, QByteArray("/services/versions"));
    QCOMPARE(request.userAgent, QByteArray("Marovex-3.6.0"));
    const QList<QPair<QString, QString>> items = QUrlQuery(QString::fromUtf8(request.query)).queryItems();
    QCOMPARE(items.size(), 4);
    QCOMPARE(items.at(0), qMakePair(QString("application"), QString("Marovex")));
    QCOMPARE(items.at(1), qMakePair(QString("version"), QString("3.6.0")));
    QCOMPARE(items.at(2), qMakePair(QString("platformType"), QSysInfo::productType()));
    QCOMPARE(items.at(3), qMakePair(QString("platformVersion"), QSysInfo::productVersion()));
    QCOMPARE(run.notifier->deviceVersions(), (QVariantMap {{"Q9", "3.6.1"}}));
    QVERIFY(user.boxes.isEmpty()); // the running version is the current one
}

void tst_UpdateNotifier::noAnswer_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("hostSet");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("logLine");
    const QString error = "ERROR during online update check:";
    QTest::newRow("not JSON") << int(UpdateCloud::VersionsAnswer::NotJson) << true << false
                              << "Received invalid version information server!";
    QTest::newRow("500") << int(UpdateCloud::VersionsAnswer::ServerError) << true << false << error;
    QTest::newRow("no answer, time-out") << int(UpdateCloud::VersionsAnswer::Nothing) << true << false << error;
    QTest::newRow("no cloud host") << int(UpdateCloud::VersionsAnswer::Document) << false << false << error;
    QTest::newRow("versions of an earlier offer")
        << int(UpdateCloud::VersionsAnswer::ServerError) << true << true << error;
    QTest::newRow("oversized document") << int(UpdateCloud::VersionsAnswer::Oversized) << true << false << error;
}

void tst_UpdateNotifier::noAnswer()
{
    QFETCH(int, answer);
    QFETCH(bool, hostSet);
    QFETCH(bool, stored);
    QFETCH(QString, logLine);
    LogCapture log;
    User user;
    // Only the cloud that never answers waits out the (shortened) time-out;
    // the others keep the whole one, so that a slow run (a sanitizer build
    // on a busy machine) still sees their answers.
    if (answer == int(UpdateCloud::VersionsAnswer::Nothing))
        m_timeoutMs = 300;
    m_cloud.setVersions(UpdateCloud::VersionsAnswer(answer), document("9.0.0"));
    QSettings settings;
    if (!hostSet)
        settings.remove("Update/cloudHost");
    const QVariantMap earlier {{"Q9", "3.6.2"}};
    if (stored)
        settings.setValue("DeviceUpdates/versions", earlier);
    settings.sync();

    Run run = start("3.6.1");
    run.notifier->supportDeviceUpdates(); // archives are missing
    waitForChecked(run);
    QVERIFY2(!log.startingWith(logLine).isEmpty(), qPrintable(log.lines().join('\n')));
    QVERIFY(log.contains("No version info available for devices, using known data."));
    QCOMPARE(run.notifier->deviceVersions(), stored ? earlier : builtInDevices);
    QVERIFY(run.notifier->versionInfo().isEmpty());
    // No program box, no download box; the stored newer Q9 version still offers the device update.
    QCOMPARE(user.titles(), stored ? QStringList {"Veltora device updates"} : QStringList {});
}

void tst_UpdateNotifier::programThrottle_data()
{
    QTest::addColumn<QDateTime>("lastCheck");
    QTest::addColumn<QString>("storedVersion");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("box");
    const QDateTime yesterday = today(10, 0).addDays(-1);
    QTest::newRow("never offered") << QDateTime() << "" << today(9, 59) << true;
    QTest::newRow("09:59 after 10:00 yesterday") << yesterday << "3.6.0" << today(9, 59) << false;
    QTest::newRow("10:01 after 10:00 yesterday") << yesterday << "3.6.0" << today(10, 1) << true;
    QTest::newRow("lastCheck in the future") << today(10, 0).addDays(3) << "3.6.0" << today(9, 0) << false;
    QTest::newRow("program updated since") << today(9, 0) << "3.5.0" << today(9, 30) << true;
}

void tst_UpdateNotifier::programThrottle()
{
    QFETCH(QDateTime, lastCheck);
    QFETCH(QString, storedVersion);
    QFETCH(QDateTime, now);
    QFETCH(bool, box);
    {
        QSettings settings;
        if (lastCheck.isValid())
            settings.setValue("AppUpdates/lastCheck", lastCheck);
        if (!storedVersion.isEmpty())
            settings.setValue("AppUpdates/appVersion", storedVersion);
    }
    m_cloud.setVersions(UpdateCloud::VersionsAnswer::Document, document("3.7.0"));
    m_now = now;
    User user;
    user.answers = {false};
    Run run = start();
    waitForChecked(run);
    QCOMPARE(user.titles(), box ? QStringList {"Marovex update available"} : QStringList {});
    QCOMPARE(run.notifier->appUpdatePending(), box);
    QVERIFY(m_started.isEmpty()); // answered No
    QSettings settings;
    QCOMPARE(settings.value("AppUpdates/lastCheck").toDateTime(), box ? now : lastCheck);
    if (box)
        QCOMPARE(settings.value("AppUpdates/appVersion").toString(), QStringLiteral("3.6.0"));
}

void tst_UpdateNotifier::deviceBoxAgainForOtherDevices()
{
    User user;
    user.answers = {false, false, false};
    {
        Run run = start("3.6.0");
        waitForChecked(run);
    }
    QCOMPARE(user.titles(), QStringList {"Veltora device updates"});
    QSettings settings;
    QCOMPARE(settings.value("DeviceUpdates/systemHash").toByteArray().size(), 20);
    QCOMPARE(settings.value("DeviceUpdates/versions").toMap(), (QVariantMap {{"Q9", "3.6.1"}}));

    // An hour later, the same devices: no box.
    m_now = today(11, 0);
    {
        Run run = start("3.6.0");
        waitForChecked(run);
    }
    QCOMPARE(user.boxes.size(), 1);

    // Another device set with the same versions: the box comes again.
    {
        Run run = start("3.6.0");
        run.checker->loadServerDevices({{"Q9", QVariantMap {{"Serial", "Q9-9999"}, {"ApplicationVer", "3.6.0"}}}});
        waitForChecked(run);
    }
    QCOMPARE(user.boxes.size(), 2);
}

void tst_UpdateNotifier::sameDevicesBackNoSecondBox_data()
{
    QTest::addColumn<bool>("oneByOne");
    QTest::newRow("one by one, each settled") << true;
    QTest::newRow("together, in another order") << false;
}

// Three devices offered and declined; they go (the link to the box is lost,
// the box's own Q9 stays heard) and come back in another order: the same
// devices at the same versions are no new situation. A device not offered
// before brings the box again.
void tst_UpdateNotifier::sameDevicesBackNoSecondBox()
{
    QFETCH(bool, oneByOne);
    const QVariantMap versions {{"Q9", "3.6.1"}, {"PANOLA2", "3.6.0"}, {"MURO", "3.5.5"}};
    m_cloud.setVersions(UpdateCloud::VersionsAnswer::Document, document("3.6.0", versions));
    const auto display = [](const QString &serial, const QString &type, const QString &version) {
        return QVariantMap {
            {"PANOLA",
             QVariantList {QVariantMap {{"Type", type}, {"Serial", serial}, {"ApplicationVer", version}}}}};
    };
    const QList<QVariantMap> displays {display("PN2-1", "PANOLA2", "3.5.0"),
                                       display("PN2-2", "PANOLA2", "3.5.0"),
                                       display("MU-1", "MURO", "3.5.0")};
    User user;
    user.answers = {false, false};
    Run run = start("3.6.1"); // the box's Q9, current
    for (const QVariantMap &devices : displays)
        run.checker->loadServerDevices(devices);
    waitForChecked(run);
    QCOMPARE(user.titles(), QStringList {"Veltora device updates"});

    const auto goAndComeBack = [&](const QList<QVariantMap> &back) {
        for (const QVariantMap &devices : displays) {
            const QString serial
                = devices.value("PANOLA").toList().constFirst().toMap().value("Serial").toString();
            QVERIFY(QMetaObject::invokeMethod(run.checker.get(), "removeFromList", Q_ARG(QString, serial)));
        }
        // The Q9's next heartbeat: the state follows the list.
        run.checker->loadServerDevices(
            {{"Q9", QVariantMap {{"Serial", "Q9-2231"}, {"ApplicationVer", "3.6.1"}}}});
        QCOMPARE(run.checker->state(), UpdateChecker::SystemUpToDate);
        for (const QVariantMap &devices : back) {
            run.checker->loadServerDevices(devices);
            if (oneByOne)
                QTRY_VERIFY(!run.notifier->deviceOfferPending());
        }
        QTRY_VERIFY(!run.notifier->deviceOfferPending());
    };
    goAndComeBack({displays.at(2), displays.at(0), displays.at(1)});
    QCOMPARE(user.boxes.size(), 1);
    goAndComeBack({displays.at(1), displays.at(2), displays.at(0)});
    QCOMPARE(user.boxes.size(), 1);

    // Back with a display not offered before: the box again.
    goAndComeBack({display("PN2-3", "PANOLA2", "3.5.0"), displays.at(0), displays.at(1)});
    QCOMPARE(user.titles(), (QStringList {"Veltora device updates", "Veltora device updates"}));
}

void tst_UpdateNotifier::startOrders_data()
{
    QTest::addColumn<bool>("supportFirst");
    QTest::newRow("reply first") << false;
    QTest::newRow("device updates supported first") << true;
}

void tst_UpdateNotifier::startOrders()
{
    QFETCH(bool, supportFirst);
    User user;
    user.answers = {false};
    Run run = start("3.6.1", supportFirst);
    if (supportFirst)
        QVERIFY(run.notifier->filesReady()); // the table is still empty: nothing is missing
    waitForChecked(run);
    if (!supportFirst)
        run.notifier->supportDeviceUpdates(); // the box opens and is answered within
    QCOMPARE(user.titles(), QStringList {"Veltora update download"});
    QVERIFY(run.notifier->downloadPrompted());
    QCOMPARE(run.notifier->filesReady(), supportFirst); // never cleared once set
    QSettings settings;
    QCOMPARE(settings.value("UpdateDownload/versions").toMap(), (QVariantMap {{"Q9", "3.6.1"}}));
    QVERIFY(!settings.contains("UpdateDownload/appVersion"));
}

void tst_UpdateNotifier::boxExclusions()
{
    // A program update offered: neither the download nor the device box.
    {
        User user;
        user.answers = {false};
        m_cloud.setVersions(UpdateCloud::VersionsAnswer::Document, document("3.7.0"));
        Run run = start("3.6.0");
        waitForChecked(run);
        run.notifier->supportDeviceUpdates();
        QCOMPARE(user.titles(), QStringList {"Marovex update available"});
    }
    // The download offered: no device box for the rest of the run.
    init();
    {
        User user;
        user.answers = {false};
        Run run = start("3.6.1");
        waitForChecked(run);
        run.notifier->supportDeviceUpdates();
        QCOMPARE(user.titles(), QStringList {"Veltora update download"});
        run.checker->loadServerDevices({{"Q9", QVariantMap {{"Serial", "Q9-2231"}, {"ApplicationVer", "3.6.0"}}}});
        // The state change brings the device offer about: no box from it.
        QCOMPARE(run.checker->state(), UpdateChecker::UpdatesRequired);
        QVERIFY(run.notifier->deviceOfferPending());
        QTRY_VERIFY(!run.notifier->deviceOfferPending());
        QCOMPARE(user.boxes.size(), 1);
    }
}

void tst_UpdateNotifier::deviceUpdateAnswers_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("filesReady");
    QTest::newRow("No") << false << true;
    QTest::newRow("Yes, archives here") << true << true;
    QTest::newRow("Yes, archives missing: restart with --update") << true << false;
}

void tst_UpdateNotifier::deviceUpdateAnswers()
{
    QFETCH(bool, yes);
    QFETCH(bool, filesReady);
    if (filesReady)
        fillFirmwareFolder({"veltora-q9-update-3.6.1.tar.gz"});
    User user;
    user.answers = {yes};
    Run run = start("3.6.0", filesReady);
    QSignalSpy deviceUpdate(run.notifier.get(), &UpdateNotifier::deviceUpdate);
    QSignalSpy close(run.notifier.get(), &UpdateNotifier::closeApplication);
    waitForChecked(run);
    QCOMPARE(user.titles(), QStringList {"Veltora device updates"});
    QVERIFY(user.boxes.at(0).text.contains("for <b>v3.6.1</b>"));
    QCOMPARE(deviceUpdate.count(), yes && filesReady ? 1 : 0);
    const bool restart = yes && !filesReady;
    QCOMPARE(close.count(), restart ? 1 : 0);
#ifdef Q_OS_WIN
    const QString marovex = m_install.path() + "/bin/Marovex.exe";
#else
    const QString marovex = m_install.path() + "/bin/marovex";
#endif
    QCOMPARE(m_started, (restart ? QList<QStringList> {{marovex, "--update"}} : QList<QStringList> {}));
}

void tst_UpdateNotifier::yesAfterServerChangeDropped_data()
{
    QTest::addColumn<bool>("filesReady");
    QTest::newRow("archives here: update in place") << true;
    QTest::newRow("archives missing: restart with --update") << false;
}

// The offer was made for the devices of one server box; another is found
// while it is open: the Yes starts nothing, and the user is told so (a
// notice Marovex shows whatever the server did). The offer was not acted on:
// it comes again.
void tst_UpdateNotifier::yesAfterServerChangeDropped()
{
    QFETCH(bool, filesReady);
    if (filesReady)
        fillFirmwareFolder({"veltora-q9-update-3.6.1.tar.gz"});
    LogCapture log;
    User user;
    user.answers = {true, false};
    user.beforeAnswer = [] {
        ServerSession::otherServer(QStringLiteral("another server box was found"));
    };
    Run run = start("3.6.0", filesReady);
    QSignalSpy deviceUpdate(run.notifier.get(), &UpdateNotifier::deviceUpdate);
    QSignalSpy close(run.notifier.get(), &UpdateNotifier::closeApplication);
    QTRY_VERIFY_WITH_TIMEOUT(!user.boxes.isEmpty(), 10000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(log.lines().count(
                 "UpdateNotifier: the server changed while the device update was offered; the answer is dropped"),
             1);
    QVERIFY(!QSettings().contains("DeviceUpdates/lastCheck")); // not recorded as offered
    QPointer<QMessageBox> told = shownBox("deviceUpdateNotStarted");
    QVERIFY(told);
    QVERIFY(told->text().contains(QLatin1String("The device update was not started.")));

    // Offered again, answered No this time.
    waitForChecked(run);
    QCOMPARE(user.titles(), (QStringList {"Veltora device updates", "Veltora device updates"}));
    QCOMPARE(deviceUpdate.count(), 0);
    QCOMPARE(close.count(), 0);
    QVERIFY(m_started.isEmpty());
    QVERIFY(shownBox("deviceUpdateNotStarted"));
    QVERIFY(QSettings().contains("DeviceUpdates/lastCheck"));
    told->close();
}

void tst_UpdateNotifier::heldOfferComesWhenLetGo_data()
{
    QTest::addColumn<int>("hold");
    QTest::addColumn<bool>("stillDue");
    QTest::newRow("link set-up") << int(UpdateNotifier::LinkSetUp) << true;
    QTest::newRow("update running") << int(UpdateNotifier::UpdateRunning) << true;
    QTest::newRow("device updated meanwhile") << int(UpdateNotifier::LinkSetUp) << false;
}

// The offer comes due while the program holds it back: no box then; once
// let go, the box comes if the offer is still due.
void tst_UpdateNotifier::heldOfferComesWhenLetGo()
{
    QFETCH(int, hold);
    QFETCH(bool, stillDue);
    LogCapture log;
    User user;
    user.answers = {false};
    Run run = start("3.6.0");
    const auto offerHold = UpdateNotifier::OfferHold(hold);
    run.notifier->setDeviceOfferHeld(offerHold, true);
    QTRY_VERIFY_WITH_TIMEOUT(log.startingWith("UpdateNotifier: the device update offer waits:").size() == 1, 10000);
    QVERIFY(run.notifier->deviceOfferPending());
    QVERIFY(user.boxes.isEmpty());
    QVERIFY(!QSettings().contains("DeviceUpdates/lastCheck")); // not recorded as offered either
    if (!stillDue)
        run.checker->loadServerDevices({{"Q9", QVariantMap {{"Serial", "Q9-2231"}, {"ApplicationVer", "3.6.1"}}}});
    // Let go of another hold: this one still holds.
    run.notifier->setDeviceOfferHeld(
        offerHold == UpdateNotifier::LinkSetUp ? UpdateNotifier::UpdateRunning : UpdateNotifier::LinkSetUp, false);
    QVERIFY(run.notifier->deviceOfferHeld());
    run.notifier->setDeviceOfferHeld(offerHold, false);
    QTRY_VERIFY(!run.notifier->deviceOfferPending());
    QCOMPARE(user.titles(), stillDue ? QStringList {"Veltora device updates"} : QStringList {});
}

// The hold is let go while the device question is open (the set-up of a
// link that came back) and another outdated device has come: the offer comes
// due again within the box's event loop. No second question opens over the
// first; the offer is decided again once it has been answered.
void tst_UpdateNotifier::noSecondQuestionWhileOpen()
{
    LogCapture log;
    User user;
    user.answers = {false, false};
    Run run = start("3.6.0");
    bool dueWhileOpen = false;
    user.beforeAnswer = [&] {
        run.notifier->setDeviceOfferHeld(UpdateNotifier::LinkSetUp, true);
        run.checker->loadServerDevices(
            {{"Q9", QVariantMap {{"Serial", "Q9-9999"}, {"ApplicationVer", "3.6.0"}}}});
        run.notifier->setDeviceOfferHeld(UpdateNotifier::LinkSetUp, false);
        // The settle time ends while the question is open: the offer waits
        // for it, or (the fault) opens a second question over it.
        dueWhileOpen = QTest::qWaitFor(
            [&] {
                return log.contains("UpdateNotifier: the device update offer waits: a question is open")
                    || user.boxes.size() > 1;
            },
            5000);
    };
    QTRY_COMPARE_WITH_TIMEOUT(user.boxes.size(), 2, 10000);
    waitForChecked(run);
    QVERIFY2(dueWhileOpen, "the offer did not come due while the question was open");
    QCOMPARE(user.mostOpen, 1);
    QCOMPARE(user.titles(), (QStringList {"Veltora device updates", "Veltora device updates"}));
}

void tst_UpdateNotifier::heldDownloadOfferComesWhenLetGo_data()
{
    QTest::addColumn<bool>("stillMissing");
    QTest::addColumn<bool>("answeredOnPage");
    QTest::newRow("archive still missing") << true << false;
    QTest::newRow("archive fetched meanwhile") << false << false;
    QTest::newRow("answered on the update page, archive still missing") << true << true;
}

// The download offer comes due while the update page starts an update: no
// box then; once let go, the box comes if the archive is still missing,
// unless the page has asked the same and been answered. Either answer holds
// for the day: a start later that day asks nothing.
void tst_UpdateNotifier::heldDownloadOfferComesWhenLetGo()
{
    QFETCH(bool, stillMissing);
    QFETCH(bool, answeredOnPage);
    LogCapture log;
    User user;
    user.answers = {false};
    {
        Run run = start("3.6.1");
        run.notifier->setDownloadOfferHeld(UpdateNotifier::UpdateStarting, true);
        waitForChecked(run);
        run.notifier->supportDeviceUpdates();
        QVERIFY(run.notifier->downloadOfferPending());
        QCOMPARE(log.startingWith("UpdateNotifier: the download offer waits: UpdateStarting").size(), 1);
        if (answeredOnPage)
            run.notifier->downloadAnswered();
        // Another hold takes over, as the page's download follows its question.
        run.notifier->setDownloadOfferHeld(UpdateNotifier::UpdateRunning, true);
        run.notifier->setDownloadOfferHeld(UpdateNotifier::UpdateStarting, false);
        QCoreApplication::processEvents();
        QCOMPARE(run.notifier->downloadOfferPending(), !answeredOnPage);
        if (!stillMissing)
            fillFirmwareFolder({"veltora-q9-update-3.6.1.tar.gz"});
        run.notifier->setDownloadOfferHeld(UpdateNotifier::UpdateRunning, false);
        QTRY_VERIFY(!run.notifier->downloadOfferPending());
        QCoreApplication::processEvents();
        QCOMPARE(run.notifier->filesReady(), !stillMissing);
        QCOMPARE(user.titles(), stillMissing && !answeredOnPage ? QStringList {"Veltora update download"}
                                                                : QStringList {});
        QCOMPARE(QSettings().contains("UpdateDownload/lastCheck"), stillMissing);
    }
    m_now = today(11, 0);
    Run later = start("3.6.1");
    waitForChecked(later);
    later.notifier->supportDeviceUpdates(); // a box would open and be answered within
    QCOMPARE(later.notifier->filesReady(), !stillMissing);
    QCOMPARE(user.boxes.size(), stillMissing && !answeredOnPage ? 1 : 0);
}

// The only outdated device's heartbeat times out while the offer waits for
// the list to settle: no box on an empty set.
void tst_UpdateNotifier::outdatedDeviceGoneNoOffer()
{
    User user;
    user.answers = {false};
    Run run = start("3.6.0");
    QTRY_VERIFY_WITH_TIMEOUT(run.notifier->deviceOfferPending(), 10000);
    QVERIFY(QMetaObject::invokeMethod(run.checker.get(), "removeFromList", Q_ARG(QString, "Q9-2231")));
    QTRY_VERIFY(!run.notifier->deviceOfferPending());
    QVERIFY(user.boxes.isEmpty());
    QVERIFY(!QSettings().contains("DeviceUpdates/lastCheck"));
}

void tst_UpdateNotifier::programUpdateYes()
{
    User user;
    m_cloud.setVersions(UpdateCloud::VersionsAnswer::Document, document("3.7.0"));
    Run run = start();
    QSignalSpy close(run.notifier.get(), &UpdateNotifier::closeApplication);
    waitForChecked(run);
    QCOMPARE(user.titles(), QStringList {"Marovex update available"});
    QCOMPARE(m_started, (QList<QStringList> {{m_install.path() + "/setup.exe", "--updater"}}));
    QCOMPARE(close.count(), 1);
}

void tst_UpdateNotifier::failedStart_data()
{
    QTest::addColumn<bool>("otherServer");
    QTest::newRow("same server") << false;
    QTest::newRow("another server box found while asked") << true;
}

// The program update accepted, its setup cannot be started: a box says so,
// whatever the server did meanwhile.
void tst_UpdateNotifier::failedStart()
{
    QFETCH(bool, otherServer);
    LogCapture log;
    User user;
    if (otherServer)
        user.beforeAnswer = [] {
            ServerSession::otherServer(QStringLiteral("another server box was found"));
        };
    m_startWorks = false;
    m_cloud.setVersions(UpdateCloud::VersionsAnswer::Document, document("3.7.0"));
    Run run = start();
    QSignalSpy close(run.notifier.get(), &UpdateNotifier::closeApplication);
    waitForChecked(run);
    QTRY_COMPARE(user.boxes.size(), 2);
    QCOMPARE(user.titles().at(1), QStringLiteral("Update"));
    QVERIFY(user.boxes.at(1).text.contains("setup.exe"));
    QCOMPARE(close.count(), 0); // the program stays open
    QCOMPARE(log.startingWith("UpdateNotifier: could not start").size(), 1);
}

void tst_UpdateNotifier::startsMarovexBesideItself_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("marovex in the program folder") << true;
    QTest::newRow("no program there") << false;
}

// The device update accepted without the archives restarts Marovex from the
// running program's folder through a real process start: a stand-in script
// under the platform's file name records its arguments.
void tst_UpdateNotifier::startsMarovexBesideItself()
{
#ifdef Q_OS_WIN
    QSKIP("the stand-in is a shell script; Windows starts Marovex.exe");
#endif
    QFETCH(bool, present);
    QTemporaryDir install;
    QVERIFY(QDir(install.path()).mkpath("bin"));
    const QString folder = install.path() + "/bin";
    const QString recorded = install.path() + "/arguments";
    if (present) {
        QFile script(folder + "/marovex");
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Written aside and renamed, so that the test never reads half a file.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$(dirname \"$0\")/../arguments\"\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    LogCapture log;
    User user;
    Run run = startWithOwnStarter("3.6.0", folder);
    QSignalSpy close(run.notifier.get(), &UpdateNotifier::closeApplication);
    waitForChecked(run);
    if (present) {
        QCOMPARE(user.titles(), QStringList {"Veltora device updates"});
        QCOMPARE(close.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recorded), 10000);
        QFile arguments(recorded);
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        QCOMPARE(arguments.readAll(), QByteArray("--update\n"));
        return;
    }
    // The box says so, and the program stays open.
    QCOMPARE(user.titles(), (QStringList {"Veltora device updates", "Update"}));
    QVERIFY(user.boxes.at(1).text.contains(folder + "/marovex"));
    QCOMPARE(close.count(), 0);
    QCOMPARE(log.startingWith("UpdateNotifier: could not start").size(), 1);
    QVERIFY(!QFile::exists(recorded));
}

void tst_UpdateNotifier::escapedTexts()
{
    User user;
    user.answers = {false};
    m_cloud.setVersions(UpdateCloud::VersionsAnswer::Document, document("3.7.0<img src=x>"));
    Run run = start();
    waitForChecked(run);
    QCOMPARE(user.boxes.size(), 1);
    const QString text = user.boxes.at(0).text;
    QVERIFY2(text.contains("for <b>v3.7.0&lt;img src=x&gt;</b>"), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("<a href=\"https://%1/support-articles/software-updates/\" "
                                         "target=\"_blank\">Release Notes</a>")
                              .arg(m_cloud.hostSetting())));
}

// Under Marovex's application object, as the program runs the notifier.
MAROVEX_TEST_MAIN(tst_UpdateNotifier)

#include "tst_updatenotifier.moc"
