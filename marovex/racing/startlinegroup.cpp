/*
 * Reads the server's configuration group 8 and turns its entries into numbers. read logs the
 * caller and returns nothing unless the answer is a map; number tells a missing key (0) from a
 * present entry that RacingMath::number cannot parse (NaN).
 */
#include "startlinegroup.h"

#include "racingmath.h"
#include "serverinterface.h"

#include <QDebug>

#include <limits>

namespace StartLineGroup {

std::optional<QVariantMap> read(const char *caller)
{
    const QVariant result
        = ServerInterface::callServer("getConfigSetting", {{QStringLiteral("configID"), ConfigId}});
    if (result.userType() != QMetaType::QVariantMap) {
        qWarning().noquote() << QStringLiteral("%1: cannot read the start line settings (configuration %2)")
                                    .arg(QLatin1String(caller))
                                    .arg(ConfigId);
        return std::nullopt;
    }
    return result.toMap();
}

double number(const QVariantMap &settings, const char *key)
{
    const auto it = settings.constFind(QLatin1String(key));
    if (it == settings.cend())
        return 0.0;
    return RacingMath::number(it.value()).value_or(std::numeric_limits<double>::quiet_NaN());
}

} // namespace StartLineGroup
