// Replays a fuzz target's seed corpus (the folder in VELTORA_FUZZ_CORPUS or
// the first argument) through its entry point, one file after the other. Any
// crash or sanitizer report fails the test; a missing or empty corpus too.
#include "fuzzsetup.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    const QString folder
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : qEnvironmentVariable("VELTORA_FUZZ_CORPUS");
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no corpus files in \"%s\"\n", qPrintable(folder));
        return 1;
    }
    for (const QFileInfo &info : files) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(info.filePath()));
            return 1;
        }
        const QByteArray data = file.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(data.constData()),
                               std::size_t(data.size()));
    }
    std::printf("%d corpus files replayed from %s\n", int(files.size()), qPrintable(folder));
    return 0;
}
