// A 64 MB download from the simulator's FTP service through FtpClient (into a
// part file, renamed at the end) beside a bare QNetworkAccessManager GET of
// the same file whose data is discarded, in the same run.

#include "ftpclient.h"
#include "ftpservice.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "common/ratioreporter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr quint16 ftpPort = TestServerBox::FtpPort;
constexpr qint64 fileSize = 64 * 1024 * 1024;
const QString remotePath = QStringLiteral("/update/image");

// Both pointers are set in main to objects on its stack and are valid only while the benchmarks
// run.
FtpService *service = nullptr;
QTemporaryDir *local = nullptr;

void BM_FtpClientDownload(benchmark::State &state)
{
    FtpClient client;
    client.setHost(QString::fromLatin1(TestAddress::BenchUpdateFtp));
    // Every round downloads to the same target, so each round replaces the last file.
    const QString target = local->filePath(QStringLiteral("image"));
    for (auto _ : state) {
        QEventLoop loop;
        bool ok = false;
        // Only downloadOk sets ok; downloadFail just ends the loop, so a failure is seen below.
        // These connections go away with the loop at the end of each round.
        QObject::connect(&client, &FtpClient::downloadOk, &loop, [&] { ok = true; loop.quit(); });
        QObject::connect(&client, &FtpClient::downloadFail, &loop, &QEventLoop::quit);
        client.downloadFile(remotePath, target);
        loop.exec();
        // The size check confirms that the whole file arrived, not just that the client reported
        // success.
        if (!ok || QFile(target).size() != fileSize) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}

void BM_BareQnamGet(benchmark::State &state)
{
    QNetworkAccessManager manager;
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setUserName(QStringLiteral("ftp"));
    url.setPassword(service->password());
    url.setHost(QString::fromLatin1(TestAddress::BenchUpdateFtp));
    url.setPort(ftpPort);
    url.setPath(remotePath);
    for (auto _ : state) {
        QNetworkReply *reply = manager.get(QNetworkRequest(url));
        qint64 received = 0;
        // Each readyRead drains the reply's buffer and counts the bytes, so the data is discarded
        // rather than held in memory.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] { received += reply->readAll().size(); });
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Takes whatever arrived after the last readyRead.
        received += reply->readAll().size();
        const bool ok = reply->error() == QNetworkReply::NoError && received == fileSize;
        // The reply is deleted each round so that replies do not pile up across iterations.
        delete reply;
        if (!ok) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}

BENCHMARK(BM_FtpClientDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_BareQnamGet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestServerBox::useTestPorts();
    QSettings settings;
    settings.setValue(QStringLiteral("FTP/password"), QStringLiteral("jxq"));

    FtpService ftp;
    QTemporaryDir folder;
    service = &ftp;
    local = &folder;
    {
        // The block scope closes the file, so all 64 MiB are written before the service starts
        // serving it.
        QFile image(ftp.path(remotePath));
        if (!image.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "bench_ftpclient: cannot write the test file\n");
            return 1;
        }
        // A 1 MiB pattern block written 64 times (written runs from 0 up to 63 MiB) makes the 64
        // MiB file.
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 131) & 0xff);
        for (qint64 written = 0; written < fileSize; written += block.size())
            image.write(block);
    }
    if (!ftp.start(TestAddress::host(TestAddress::BenchUpdateFtp), ftpPort)) {
        std::fprintf(stderr, "bench_ftpclient: %s\n", qPrintable(ftp.errorString()));
        return 1;
    }

    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    // The names carry the suffixes that Iterations(4) and UseRealTime() add to the registered
    // benchmarks.
    reporter.printRatio("FtpClient 64 MB download / bare GET", "BM_FtpClientDownload/iterations:4/real_time",
                        "BM_BareQnamGet/iterations:4/real_time");
    benchmark::Shutdown();
    return 0;
}
