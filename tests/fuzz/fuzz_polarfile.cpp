// A polar file as it comes from a user or from the server box: the bytes as
// a file, checked, and when they pass, every point read as the main window
// reads them (the active set, and each set id from 1 to 3).
#include "fuzzsetup.h"
#include "polarfile.h"
#include "sqlippointreader.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    static QTemporaryDir dir;
    const QString path = dir.filePath("fuzz.pol");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    if (checkPolarFile(path)) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fuzz");
            db.setDatabaseName(path);
            db.setConnectOptions("QSQLITE_OPEN_READONLY");
            if (db.open()) {
                SQLIpPointReader reader(&db);
                for (int sailId : {0, 1, 2, 3}) {
                    reader.setSailId(sailId);
                    reader.reload();
                }
            }
        }
        QSqlDatabase::removeDatabase("fuzz");
    }
    QFile::remove(path);
    return 0;
}
