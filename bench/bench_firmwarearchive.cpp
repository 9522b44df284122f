// The check of an update archive beside a bare zlib loop that does the same
// work: read a 64 MB archive from disk, inflate its one gzip member and
// compare the CRC-32 and length of the data with its trailer.
#include "common/ratioreporter.h"
#include "firmwarearchive.h"
#include "updatecloud.h"

#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace {

// The archive's size in bytes (64 MiB), used both to build it and to turn iterations into bytes
// processed, so each round is reported as throughput.
constexpr qint64 archiveSize = 64 * 1024 * 1024;

QString archivePath()
{
    // Both statics are built on the first call only, so the two benchmarks read the same file and
    // the folder lives until the program exits.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("veltora-panola2-update-3.6.0.tar.gz"));
        QFile out(file);
        // A failed or short write is only printed: the path is still returned, and each check then
        // fails and skips its benchmark.
        if (!out.open(QIODevice::WriteOnly) || out.write(UpdateCloud::makeArchive(archiveSize)) != archiveSize)
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return file;
    }();
    return path;
}

// One member, header without options (as the archives are made): inflate the
// raw deflate data, CRC-32 over the output, then the trailer.
bool bareCheck(const QString &path)
{
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return false;
    std::vector<unsigned char> in(1024 * 1024);
    std::vector<unsigned char> out(256 * 1024);
    z_stream stream {};
    // A negative window size makes zlib inflate raw deflate data with no header or trailer of its
    // own, so the gzip header and trailer are handled by hand below.
    inflateInit2(&stream, -MAX_WBITS);
    uLong crc = crc32(0, nullptr, 0);
    uLong length = 0;
    bool ended = false;
    bool header = true;
    unsigned char trailer[8];
    size_t trailerHave = 0;
    while (size_t got = std::fread(in.data(), 1, in.size(), file)) {
        unsigned char *at = in.data();
        if (header) {
            // The gzip header without optional fields is a fixed 10 bytes, skipped from the first
            // chunk only.
            at += 10;
            got -= 10;
            header = false;
        }
        stream.next_in = at;
        stream.avail_in = uInt(got);
        // Each pass inflates into the whole 256 KiB output buffer and folds what it produced into
        // the CRC and length; an error leaves ended false, so the check fails.
        while (stream.avail_in > 0 && !ended) {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            const int result = inflate(&stream, Z_NO_FLUSH);
            const uInt produced = uInt(out.size()) - stream.avail_out;
            crc = crc32(crc, out.data(), produced);
            length += produced;
            if (result == Z_STREAM_END)
                ended = true;
            else if (result != Z_OK)
                break;
        }
        // Once the stream has ended, the bytes left over are the 8-byte trailer, gathered across
        // reads: if the stream ends 3 bytes before a chunk's end, 3 bytes come from that chunk and
        // 5 from the next.
        while (ended && stream.avail_in > 0 && trailerHave < 8) {
            trailer[trailerHave++] = *stream.next_in++;
            --stream.avail_in;
        }
    }
    inflateEnd(&stream);
    std::fclose(file);
    // The trailer is little-endian; the top byte is widened before shifting so it cannot overflow
    // an int, e.g. 78 56 34 12 gives 0x12345678.
    const uLong storedCrc = trailer[0] | trailer[1] << 8 | trailer[2] << 16 | uLong(trailer[3]) << 24;
    const uLong storedLength = trailer[4] | trailer[5] << 8 | trailer[6] << 16 | uLong(trailer[7]) << 24;
    // The stored length is the data length modulo 2^32, so the count is masked the same way before
    // comparing.
    return ended && trailerHave == 8 && storedCrc == crc && storedLength == (length & 0xffffffffUL);
}

// The check is a template argument, so both benchmarks share this loop and byte count and differ
// only in the function timed.
template<bool (*check)(const QString &)>
void checkArchive(benchmark::State &state)
{
    const QString path = archivePath();
    for (auto _ : state) {
        const bool good = check(path);
        if (!good)
            state.SkipWithError("the archive did not pass");
        benchmark::DoNotOptimize(good);
    }
    state.SetBytesProcessed(state.iterations() * archiveSize);
}

bool verify(const QString &path)
{
    return verifyFirmwareArchive(path);
}

void BM_VerifyFirmwareArchive(benchmark::State &state)
{
    checkArchive<verify>(state);
}
// Wall time is used because disk reads count as well as CPU work.
BENCHMARK(BM_VerifyFirmwareArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareInflateCrc(benchmark::State &state)
{
    checkArchive<bareCheck>(state);
}
BENCHMARK(BM_BareInflateCrc)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    reporter.printRatio("verifyFirmwareArchive / bare inflate+CRC", "BM_VerifyFirmwareArchive/real_time",
                        "BM_BareInflateCrc/real_time", 1.2);
    return 0;
}
