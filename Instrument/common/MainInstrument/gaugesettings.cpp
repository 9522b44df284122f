/*
 * Shared helpers of the scale faces. applyScaleOptions reads the face's current options map,
 * overlays the settings and writes the map back, and numberOf decides whether a reply carries a
 * number to show.
 */
#include "gaugesettings.h"

#include "abstractelement.h"
#include "unit.h"

#include <QQuickItem>

#include <cmath>

void applyScaleOptions(QQuickItem *face, const ElementConfig &config, double textSizeFactor)
{
    if (!face)
        return;
    const Unit unit(config.value(QStringLiteral("Unit")).toInt());
    const QString name = config.value(QStringLiteral("Name")).toString();
    const bool noDescription = config.value(QStringLiteral("NoDescription")).toBool();

    QVariantMap options = face->property("options").toMap();
    mergeOptions(options, config);
    options.insert(QStringLiteral("name"), noDescription ? QString() : name);
    options.insert(QStringLiteral("unitText"), noDescription ? QString() : QString::fromLatin1(unit.name()));
    options.insert(QStringLiteral("textSizeFactor"), textSizeFactor);
    face->setProperty("options", options);
}

std::optional<double> numberOf(const Response &res)
{
    // Only a value whose type is exactly double counts: a reply holding an int such as 5 gives no
    // number, like a NaN or infinite double does.
    if (res.status == Response::NoData || static_cast<int>(res.value.type()) != QMetaType::Double)
        return std::nullopt;
    const double x = res.value.toDouble();
    if (!std::isfinite(x))
        return std::nullopt;
    return x;
}
