// A 64 MB upload to a device peer's FTP service through our QFtp (connect,
// log in, change to "update", store, close) beside QNetworkAccessManager's
// FTP PUT of the same file to the same peer; then three uploads at once to
// three peers beside three PUTs at once, in the same run.

#include "devicepeer.h"
#include "ftpservice.h"
#include "qftp.h"
#include "testaddresses.h"
#include "testserverbox.h"
#include "common/ratioreporter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Port where each DevicePeer's FTP service listens; both the QFtp and the QNetworkAccessManager
// uploads connect to it.
constexpr quint16 ftpPort = TestServerBox::FtpPort;
// 64 MiB, or 67,108,864 bytes: the size main writes, the size storedWhole demands at the peer, and
// the byte count reported per upload.
constexpr qint64 fileSize = 64 * 1024 * 1024;
const QString remoteName = QStringLiteral("bench.bin"); // not "image": the peer installs none
// Upload i goes to peerAddresses[i] and checks peers[i], so the two arrays must stay in the same
// order and the count argument may be at most three.
const char *const peerAddresses[] = {TestAddress::BenchQFtpPeerA, TestAddress::BenchQFtpPeerB,
                                     TestAddress::BenchQFtpPeerC};

// Pointers filled by main; the DevicePeer objects themselves are owned in main and live until it
// returns.
std::vector<DevicePeer *> peers;
QString localFile;

// peer indexes peers directly and must be below peers.size().
FtpService *peerFtp(int peer)
{
    return peers[std::size_t(peer)]->ftp();
}

// The local file behind the peer's FTP path update/bench.bin, so the upload is checked by reading
// the disk rather than over FTP.
QString remotePath(int peer)
{
    return peerFtp(peer)->path(QStringLiteral("update/") + remoteName);
}

// Each upload starts with no file of the name at the peer, so that a whole
// one afterwards is this upload's.
bool removeRemote(int peer)
{
    // True when no file is there; otherwise the result of removing it.
    return !QFile::exists(remotePath(peer)) || QFile::remove(remotePath(peer));
}

bool storedWhole(int peer)
{
    // A missing file has size 0 here, so it counts as not stored.
    return QFile(remotePath(peer)).size() == fileSize;
}

// count uploads at once through QFtp, one to each peer; true when all ended well.
bool putWithQFtp(int count)
{
    QEventLoop loop;
    // Clients not yet done; the last done signal quits the loop.
    int running = count;
    bool good = true;
    // The clients must outlive loop.exec() because their signals arrive inside it; each QFile is
    // parented to its client and goes with it.
    std::vector<std::unique_ptr<Veltora::QFtp>> clients;
    for (int i = 0; i < count; ++i) {
        auto ftp = std::make_unique<Veltora::QFtp>();
        auto *file = new QFile(localFile, ftp.get());
        // An early return drops the clients built so far before any of them has run.
        if (!file->open(QIODevice::ReadOnly) || !removeRemote(i))
            return false;
        // These calls only queue commands. The done signal is connected after them, so the code
        // relies on done arriving only once the loop runs.
        ftp->connectToHost(QString::fromLatin1(peerAddresses[i]), ftpPort);
        ftp->login(QStringLiteral("ftp"), peerFtp(i)->password());
        ftp->cd(QStringLiteral("update"));
        ftp->put(file, remoteName);
        ftp->close();
        QObject::connect(ftp.get(), &Veltora::QFtp::done, &loop, [&](bool error) {
            good = good && !error;
            if (--running == 0)
                loop.quit();
        });
        clients.push_back(std::move(ftp));
    }
    loop.exec();
    // A done signal without error is not enough: each peer must also hold the whole 64 MiB.
    for (int i = 0; i < count; ++i)
        good = good && storedWhole(i);
    return good;
}

// The same through QNetworkAccessManager's FTP PUT.
bool putWithQnam(int count)
{
    // Parent of the QFile objects, so they are deleted when the manager leaves scope.
    QNetworkAccessManager manager;
    QEventLoop loop;
    int running = count;
    bool good = true;
    for (int i = 0; i < count; ++i) {
        QUrl url;
        url.setScheme(QStringLiteral("ftp"));
        url.setUserName(QStringLiteral("ftp"));
        url.setPassword(peerFtp(i)->password());
        url.setHost(QString::fromLatin1(peerAddresses[i]));
        url.setPort(ftpPort);
        // The same file that remotePath(i) names, relative to the FTP root.
        url.setPath(QStringLiteral("/update/") + remoteName);
        auto *file = new QFile(localFile, &manager);
        if (!file->open(QIODevice::ReadOnly) || !removeRemote(i))
            return false;
        QNetworkReply *reply = manager.put(QNetworkRequest(url), file);
        // reply is captured by value because each pass of the loop has its own; deleteLater takes
        // effect inside the running loop.
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
            good = good && reply->error() == QNetworkReply::NoError;
            reply->deleteLater();
            if (--running == 0)
                loop.quit();
        });
    }
    loop.exec();
    for (int i = 0; i < count; ++i)
        good = good && storedWhole(i);
    return good;
}

// state.range(0) is how many uploads run at once: 1 or 3.
void BM_QFtpPut(benchmark::State &state)
{
    for (auto _ : state) {
        if (!putWithQFtp(int(state.range(0)))) {
            state.SkipWithError("upload failed");
            // After a failure no further iterations run.
            break;
        }
    }
    // For example, 4 iterations at Arg(3) give 12 uploads, or 768 MiB.
    state.SetBytesProcessed(state.iterations() * fileSize * state.range(0));
}

void BM_QnamPut(benchmark::State &state)
{
    for (auto _ : state) {
        if (!putWithQnam(int(state.range(0)))) {
            state.SkipWithError("upload failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * fileSize * state.range(0));
}

// Four fixed iterations timed by the wall clock, since the uploads wait on the network; these
// options add the "/iterations:4/real_time" suffix that main's names use.
BENCHMARK(BM_QFtpPut)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_QnamPut)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Removed with the test file when main returns.
    QTemporaryDir folder;
    localFile = folder.filePath(QStringLiteral("archive.bin"));
    {
        QFile file(localFile);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "bench_qftp: cannot write the test file\n");
            return 1;
        }
        // One 1 MiB block refilled 64 times. Byte i is (i * 131 + written / 4093) & 0xff; in the
        // first block, byte 2 is 262 & 0xff = 6.
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (qint64 written = 0; written < fileSize; written += block.size()) {
            for (int i = 0; i < block.size(); ++i)
                block[i] = char((i * 131 + written / 4093) & 0xff);
            file.write(block);
        }
    }
    // Keeps the peers alive through runBenchmarks; on an early return it stops those already
    // started.
    std::vector<std::unique_ptr<DevicePeer>> owned;
    for (const char *address : peerAddresses) {
        DevicePeerSettings settings;
        settings.type = QStringLiteral("PANOLA2");
        // The serial includes the address, so each of the three peers gets its own.
        settings.serial = QStringLiteral("BENCH-%1").arg(QLatin1String(address));
        settings.address = TestAddress::host(address);
        settings.ftpPort = ftpPort;
        auto peer = std::make_unique<DevicePeer>(settings);
        if (!peer->start()) {
            std::fprintf(stderr, "bench_qftp: %s\n", qPrintable(peer->errorString()));
            return 1;
        }
        peers.push_back(peer.get());
        owned.push_back(std::move(peer));
    }

    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    // The names must match the suffixes that Iterations(4) and UseRealTime() add in the
    // registration.
    reporter.printRatio("QFtp 64 MB put / QNAM PUT", "BM_QFtpPut/1/iterations:4/real_time",
                        "BM_QnamPut/1/iterations:4/real_time", 1.2);
    reporter.printRatio("3 QFtp puts at once / 3 QNAM PUTs", "BM_QFtpPut/3/iterations:4/real_time",
                        "BM_QnamPut/3/iterations:4/real_time", 1.2);
    benchmark::Shutdown();
    return 0;
}
