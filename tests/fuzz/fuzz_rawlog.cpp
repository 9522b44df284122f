// A raw log as it comes from a user or from the server box: the bytes as a
// file, opened as the recorder opens it, counted and read to its end in
// blocks, from the start and from a position.
#include "fuzzsetup.h"
#include "logdatabase.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    static QTemporaryDir dir;
    const QString path = dir.filePath("fuzz.db");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    LogDatabase::checkLogFile(path);
    {
        LogDatabase log(path);
        if (log.isOpen()) {
            const quint32 rows = log.rowCount();
            qint64 last = 0;
            quint32 read = 0;
            QList<LogRecord> block = log.readRowsAt(0, 201, &last);
            // A file that holds more rows than it counts cannot keep this going:
            // the bound stops a loop over a damaged file.
            while (!block.isEmpty() && read <= rows + 201) {
                read += quint32(block.size());
                block = log.readRowsAfter(last, 201, &last);
            }
            log.readRowsAt(rows / 2, 201, &last);
        }
    }
    for (const char *suffix : {"", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
    return 0;
}
