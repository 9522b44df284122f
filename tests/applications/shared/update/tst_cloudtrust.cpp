#include "ftpclient.h"
#include "logcapture.h"
#include "testaddresses.h"
#include "testnetns.h"
#include "updatechecker.h"
#include "updatecloud.h"
#include "updatenotifier.h"
#include "updatesettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr quint16 cloudPort = 18444;
constexpr quint16 otherPort = 18445; // another host: same address, another port
constexpr quint16 httpsPort = 443; // only in the test's own network namespace
const QString archive = QStringLiteral("veltora-q9-update-9.1.0.tar.gz");

QString certificates()
{
    return QStringLiteral(TESTCLOUD_CERT_DIR);
}

QUrl base(const UpdateCloud &cloud)
{
    return QUrl(QStringLiteral("https://%1/").arg(cloud.hostSetting()));
}

} // namespace

// The certificate of "Update/cloudCertificate" is trusted by the requests
// to the update cloud and the release notes host, and by no other
// connection of the program: the process's own TLS configuration is left to
// the system's authorities. Two servers present the same certificate (the
// test cloud's, which names the suite's address): the cloud, and another
// host on another port.
class tst_CloudTrust : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void onlyTheCloudTrustsIt_data();
    void onlyTheCloudTrustsIt();
    void unusableCertificate_data();
    void unusableCertificate();
    void defaultPortIsOneOrigin_data();
    void defaultPortIsOneOrigin();
    void redirects_data();
    void redirects();
    void defaultPortRedirects_data();
    void defaultPortRedirects();

private:
    // The update notifier's versions request, as the program makes it at
    // its start: true when the cloud's document came.
    bool versionsArrive();
    // FtpClient's HTTPS download from the URL, as the firmware download
    // makes it: the error (NoError when the archive came).
    QNetworkReply::NetworkError serviceDownload(const QUrl &url, const QString &remote = "/firmware/" + archive);
    // A request of the program outside the update services.
    QNetworkReply::NetworkError plainDownload(const QUrl &url);

    UpdateCloud m_cloud;
    UpdateCloud m_other;
    // The cloud on HTTPS's own port, where the suite runs in a network
    // namespace of its own; else null.
    std::unique_ptr<UpdateCloud> m_defaultPortCloud;
    QTemporaryDir m_local;
};

void tst_CloudTrust::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    const QHostAddress address = TestAddress::host(TestAddress::CloudTrust);
    for (auto [cloud, port] : {std::pair {&m_cloud, cloudPort}, std::pair {&m_other, otherPort}}) {
        QVERIFY2(cloud->start(address, port, certificates() + "/cloud-cert.pem", certificates() + "/cloud-key.pem"),
                 qPrintable(cloud->errorString()));
        QJsonObject document {{"veltora", QJsonObject {{"Q9", "9.1.0"}}}};
        cloud->setVersions(UpdateCloud::VersionsAnswer::Document, QJsonDocument(document).toJson());
        cloud->setArchive(archive, UpdateCloud::makeArchive(4096));
    }
    if (inTestNetworkNamespace()) {
        m_defaultPortCloud = std::make_unique<UpdateCloud>();
        QVERIFY2(m_defaultPortCloud->start(address, httpsPort, certificates() + "/cloud-cert.pem",
                                           certificates() + "/cloud-key.pem"),
                 qPrintable(m_defaultPortCloud->errorString()));
        m_defaultPortCloud->setArchive(archive, UpdateCloud::makeArchive(4096));
    }
}

void tst_CloudTrust::init()
{
    QSettings settings;
    settings.clear();
    settings.setValue("Update/cloudHost", m_cloud.hostSetting());
    settings.setValue("Update/cloudCertificate", certificates() + "/cloud-cert.pem");
    settings.sync();
}

bool tst_CloudTrust::versionsArrive()
{
    UpdateChecker checker(nullptr, UpdateChecker::Options {0});
    UpdateNotifier notifier(&checker);
    // The built-in table names Q9 3.6.1; the cloud 9.1.0.
    return QTest::qWaitFor([&] { return checker.imageFileName("Q9") == archive; }, 10000);
}

QNetworkReply::NetworkError tst_CloudTrust::serviceDownload(const QUrl &url, const QString &remote)
{
    FtpClient ftp;
    ftp.setUrl(url);
    QSignalSpy ok(&ftp, &FtpClient::downloadOk);
    QSignalSpy failed(&ftp, &FtpClient::downloadFail);
    ftp.downloadFile(remote, m_local.filePath(archive));
    if (!QTest::qWaitFor([&] { return ok.size() + failed.size() > 0; }, 10000))
        return QNetworkReply::TimeoutError;
    QFile::remove(m_local.filePath(archive));
    return ok.isEmpty() ? ftp.errorCode() : QNetworkReply::NoError;
}

QNetworkReply::NetworkError tst_CloudTrust::plainDownload(const QUrl &url)
{
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url.resolved("/firmware/" + archive))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(10000))
        return QNetworkReply::TimeoutError;
    return reply->error();
}

void tst_CloudTrust::onlyTheCloudTrustsIt_data()
{
    QTest::addColumn<bool>("throughUpdateServices");
    QTest::addColumn<bool>("toCloud");
    QTest::addColumn<bool>("releaseNotesOnOther");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("the cloud, by the firmware download") << true << true << false << true;
    QTest::newRow("the release notes host, by the update services") << true << false << true << true;
    QTest::newRow("another host, by the update services") << true << false << false << false;
    QTest::newRow("the cloud, by a plain request") << false << true << false << false;
    QTest::newRow("another host, by a plain request") << false << false << false << false;
}

void tst_CloudTrust::onlyTheCloudTrustsIt()
{
    QFETCH(bool, throughUpdateServices);
    QFETCH(bool, toCloud);
    QFETCH(bool, releaseNotesOnOther);
    QFETCH(bool, trusted);
    if (releaseNotesOnOther)
        QSettings().setValue("Update/releaseNotesHost", m_other.hostSetting());

    // The program's start: its versions request reaches the cloud.
    QVERIFY(versionsArrive());

    const QUrl url = base(toCloud ? m_cloud : m_other);
    const QNetworkReply::NetworkError error = throughUpdateServices ? serviceDownload(url) : plainDownload(url);
    QCOMPARE(error, trusted ? QNetworkReply::NoError : QNetworkReply::SslHandshakeFailedError);
}

void tst_CloudTrust::unusableCertificate_data()
{
    QTest::addColumn<QString>("content"); // empty: no file
    QTest::addColumn<QString>("logged");
    QTest::newRow("missing") << QString() << "UpdateSettings: the update cloud's certificate cannot be read:";
    QTest::newRow("no PEM") << "not a certificate\n"
                            << "UpdateSettings: the update cloud's certificate file holds no PEM certificate:";
}

void tst_CloudTrust::unusableCertificate()
{
    QFETCH(QString, content);
    QFETCH(QString, logged);
    const QString path = m_local.filePath("cloud.pem");
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
    }
    QSettings().setValue("Update/cloudCertificate", path);

    LogCapture log;
    QCOMPARE(serviceDownload(base(m_cloud)), QNetworkReply::SslHandshakeFailedError);
    QCOMPARE(log.startingWith(logged).size(), 1);
    QFile::remove(path);
}

void tst_CloudTrust::defaultPortIsOneOrigin_data()
{
    QTest::addColumn<QString>("setting"); // Update/cloudHost
    QTest::addColumn<QString>("base"); // the cloud's URL built on it
    QTest::addColumn<QString>("request"); // a request of the update services
    QTest::addColumn<bool>("trusted");
    const QString host = QString::fromLatin1(TestAddress::CloudTrust);
    const QString bare = "https://" + host;
    QTest::newRow("host:443, a request without port")
        << host + ":443" << bare + "/" << bare + "/firmware/" + archive << true;
    QTest::newRow("https://host:443/, a request without port")
        << "https://" + host + ":443/" << bare + "/" << bare + "/firmware/" + archive << true;
    QTest::newRow("host, a request naming 443") << host << bare + "/" << bare + ":443/firmware/" + archive << true;
    QTest::newRow("host:443, a request to another port")
        << host + ":443" << bare + "/" << bare + ":8443/firmware/" + archive << false;
    QTest::newRow("host:8443, a request without port")
        << host + ":8443" << bare + ":8443/" << bare + "/firmware/" + archive << false;
}

// HTTPS's own port named in the setting or not: one origin. The URLs the
// update services build on the setting name no default port; the trust goes
// with the origin, and so does the judgement of its redirects (Qt's own
// compares the ports as written).
void tst_CloudTrust::defaultPortIsOneOrigin()
{
    QFETCH(QString, setting);
    QFETCH(QString, base);
    QFETCH(QString, request);
    QFETCH(bool, trusted);
    QSettings().setValue("Update/cloudHost", setting);
    QCOMPARE(cloudBaseUrl(), QUrl(base));
    QNetworkRequest made {QUrl(request)};
    UpdateSettings::trustCloudCertificate(made);
    const QList<QSslCertificate> cloudCertificate = QSslCertificate::fromPath(certificates() + "/cloud-cert.pem");
    QCOMPARE(cloudCertificate.size(), 1);
    QCOMPARE(made.sslConfiguration().caCertificates().contains(cloudCertificate.constFirst()), trusted);
    QCOMPARE(made.attribute(QNetworkRequest::RedirectPolicyAttribute)
                 == QVariant(int(QNetworkRequest::UserVerifiedRedirectPolicy)),
             trusted);
}

void tst_CloudTrust::redirects_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("error");
    const QString path = "/firmware/" + archive;
    QTest::newRow("to the cloud's host and port")
        << "https://" + m_cloud.hostSetting() + path << int(QNetworkReply::NoError);
    QTest::newRow("to a path") << path << int(QNetworkReply::NoError);
    QTest::newRow("to another port")
        << "https://" + m_other.hostSetting() + path << int(QNetworkReply::InsecureRedirectError);
}

// The firmware download redirected by the cloud, whose setting names its
// port: the trust follows a redirect on the cloud's own host and port only.
void tst_CloudTrust::redirects()
{
    QFETCH(QString, location);
    QFETCH(int, error);
    const QString moved = "/firmware/moved/" + archive;
    m_cloud.setRedirect(moved.toUtf8(), location.toUtf8());
    QCOMPARE(serviceDownload(base(m_cloud), moved), QNetworkReply::NetworkError(error));
}

void tst_CloudTrust::defaultPortRedirects_data()
{
    if (!m_defaultPortCloud)
        QSKIP("port 443 is only taken in a network namespace of the test's own (tst_cloudtrust_netns)");
    QTest::addColumn<QString>("setting"); // Update/cloudHost
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("error");
    const QString host = QString::fromLatin1(TestAddress::CloudTrust);
    const QString path = "/firmware/" + archive;
    for (const QString &setting : {host, host + ":443"}) {
        const char *named = setting == host ? "host" : "host:443";
        QTest::addRow("%s, to https://host", named)
            << setting << "https://" + host + path << int(QNetworkReply::NoError);
        QTest::addRow("%s, to https://host:443", named)
            << setting << "https://" + host + ":443" + path << int(QNetworkReply::NoError);
        QTest::addRow("%s, to a path", named) << setting << path << int(QNetworkReply::NoError);
        // The other host serves the archive too: only the judgement fails it.
        QTest::addRow("%s, to another port", named)
            << setting << "https://" + m_other.hostSetting() + path << int(QNetworkReply::InsecureRedirectError);
        QTest::addRow("%s, to http", named) << setting << "http://" + host + path
                                            << int(QNetworkReply::InsecureRedirectError);
        QTest::addRow("%s, to user information", named)
            << setting << "https://user@" + host + path << int(QNetworkReply::InsecureRedirectError);
        QTest::addRow("%s, to another host", named)
            << setting << "https://localhost" + path << int(QNetworkReply::InsecureRedirectError);
    }
}

// The cloud on HTTPS's own port, as the real one: the setting with and
// without ":443" and a redirect naming the port or not are one origin, the
// firmware download follows it; any other redirect is refused.
void tst_CloudTrust::defaultPortRedirects()
{
    QFETCH(QString, setting);
    QFETCH(QString, location);
    QFETCH(int, error);
    QSettings().setValue("Update/cloudHost", setting);
    const QString moved = "/firmware/moved/" + archive;
    m_defaultPortCloud->setRedirect(moved.toUtf8(), location.toUtf8());
    QCOMPARE(serviceDownload(cloudBaseUrl(), moved), QNetworkReply::NetworkError(error));
}

QTEST_MAIN(tst_CloudTrust)
#include "tst_cloudtrust.moc"
