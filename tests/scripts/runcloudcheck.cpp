#include "downloadwidget.h"
#include "firmwarearchive.h"
#include "updatechecker.h"
#include "updatesettings.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QTextStream>
#include <QTimer>

// tst_run.sh starts it in Marovex's place through scripts/run, so that it
// reads the settings scripts/run wrote for Marovex ("Update/cloudHost",
// "Update/cloudCertificate") and talks to the simulator that scripts/run
// started with its arguments. As the program does, it asks
// "/services/versions" for the current versions, trusting the cloud's
// certificate for that request, and lets the update page's firmware
// download fetch every archive the firmware folder (under XDG_DATA_HOME,
// empty at the start) lacks. Each archive of the boat's devices must be
// among them, come whole and pass the archive check.
// Exit status 0 when all did; otherwise 1, with a line per fault.
namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

int failures = 0;

void fail(const QString &what)
{
    out() << "FAIL: " << what << Qt::endl;
    ++failures;
}

// Runs the event loop until done() or the time is up; false when it is up.
template<typename Done>
bool waitFor(Done done, int ms)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(20);
    bound.start(ms);
    if (!done())
        loop.exec();
    return done();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("Marovex"));

    const QString certificate = UpdateSettings::cloudCertificate();
    if (certificate.isEmpty())
        fail(QStringLiteral("scripts/run set no Update/cloudCertificate"));
    // The path as scripts/run meant it, read back whole.
    const QString expected = qEnvironmentVariable("RUN_TEST_CLOUD_CERTIFICATE");
    if (!expected.isEmpty() && certificate != expected)
        fail(QStringLiteral("Update/cloudCertificate reads back as \"%1\", not \"%2\"").arg(certificate, expected));
    if (QSslCertificate::fromPath(certificate, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString).isEmpty())
        fail(QStringLiteral("the cloud's certificate is not usable: %1").arg(certificate));

    // The versions, as the update notifier asks for them.
    QNetworkAccessManager manager;
    manager.setTransferTimeout(10000);
    QNetworkRequest request(versionsServiceUrl());
    QNetworkReply *reply = UpdateSettings::get(&manager, request);
    if (!waitFor([reply] { return reply->isFinished(); }, 20000))
        fail(QStringLiteral("no answer from %1").arg(versionsServiceUrl().toString()));
    if (reply->error() != QNetworkReply::NoError)
        fail(QStringLiteral("%1: %2").arg(versionsServiceUrl().toString(), reply->errorString()));
    const QJsonObject devices
        = QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1String("veltora")).toObject();
    if (devices.isEmpty()) {
        fail(QStringLiteral("the versions document names no device versions"));
        return 1;
    }

    UpdateChecker checker(nullptr);
    checker.setVersions(devices.toVariantMap());
    const QDir folder = firmwareFolder();
    const QStringList wanted = checker.missingFiles(folder, false);
    out() << "archives to fetch: " << wanted.join(QLatin1String(", ")) << Qt::endl;
    // The boat scripts/run starts: the box's Q9 device and its three displays.
    for (const char *type : {"Q9", "PANOLA", "PANOLA2", "MURO"}) {
        const QString name = checker.imageFileName(QLatin1String(type));
        if (name.isEmpty() || !wanted.contains(name))
            fail(QStringLiteral("no archive of %1 to fetch").arg(QLatin1String(type)));
    }

    DownloadWidget download(&checker);
    auto *fileLabel = download.findChild<QLabel *>(QStringLiteral("fileLabel"));
    const bool ended = waitFor(
        [&] {
            return fileLabel->text() == QLatin1String("Finished.")
                   || fileLabel->text() == QLatin1String("File download failed.");
        },
        90000);
    if (!ended || fileLabel->text() != QLatin1String("Finished."))
        fail(QStringLiteral("the download ended with \"%1\" at %2")
                 .arg(fileLabel->text(), download.queue().value(0)));
    for (const QString &name : wanted) {
        QString reason;
        if (!verifyFirmwareArchive(folder.absoluteFilePath(name), &reason))
            fail(QStringLiteral("%1 is refused by the archive check: %2").arg(name, reason));
        else
            out() << "accepted: " << name << Qt::endl;
    }
    if (!checker.missingFiles(folder, false).isEmpty())
        fail(QStringLiteral("still missing: %1").arg(checker.missingFiles(folder, false).join(QLatin1String(", "))));
    return failures == 0 ? 0 : 1;
}
