/*
 * Fetches one correction table from the server with getCorrectionPoints and adds its entries to
 * the reader's point map. Entries that are not objects, or whose x, y or z is not a finite number,
 * are skipped with a warning, so a partly broken table still yields its good points.
 */
#include "webippointreader.h"

#include "serverinterface.h"

#include <QDebug>
#include <QVariant>

namespace {

const char *tableName(int tableType)
{
    // Any other type gives nullptr, which read() reports as 1 without calling the server.
    switch (tableType) {
    case 0:
        return "BS";
    case 1:
        return "TWA";
    case 2:
        return "TWS";
    default:
        return nullptr;
    }
}

// A member of a point: missing gives 0; present but not a number gives false.
bool coordinate(const QVariantMap &entry, const char *key, double &value)
{
    // A missing member counts as 0, so an entry holding only x 5 and z 1 becomes the point (5, 0,
    // 1).
    const auto it = entry.constFind(QLatin1String(key));
    if (it == entry.constEnd()) {
        value = 0.0;
        return true;
    }
    bool ok = false;
    value = it->toDouble(&ok);
    return ok;
}

} // namespace

WebIpPointReader::WebIpPointReader(int tableType)
    : m_tableType(tableType)
{
}

WebIpPointReader::~WebIpPointReader() = default;

int WebIpPointReader::read()
{
    const char *name = tableName(m_tableType);
    if (!name) {
        qDebug() << "Unknown type of interpolation table!";
        return 1;
    }
    const QVariant result = ServerInterface::callServer(
        "getCorrectionPoints", QVariantMap {{QStringLiteral("type"), QString::fromLatin1(name)}});
    // Any reply that is not a list gives no entries, and read() still returns 0.
    const QVariantList entries = result.type() == QVariant::List ? result.toList() : QVariantList();
    qDebug() << "Points in table:" << entries.size();

    for (int i = 0; i < entries.size(); ++i) {
        const QVariant &entry = entries.at(i);
        if (entry.type() != QVariant::Map) {
            qWarning() << "WebIpPointReader: ignored entry" << i << "of table" << name << "(not an object)";
            continue;
        }
        const QVariantMap point = entry.toMap();
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        if (!coordinate(point, "x", x) || !coordinate(point, "y", y) || !coordinate(point, "z", z)
            || !PointMap::isFinitePoint(x, y, z)) {
            qWarning() << "WebIpPointReader: ignored entry" << i << "of table" << name
                       << "(x, y or z is not a finite number)";
            continue;
        }
        m_points.insert(x, y, z);
    }
    return 0;
}
