#include "gaugesettings.h"

#include "abstractelement.h"
#include "dataid.h"
#include "unit.h"

#include <QDebug>
#include <QQuickItem>

#include <cmath>
#include <stdexcept>

namespace {

constexpr int DefaultDataId = 103;

} // namespace

std::optional<ValueRequest> requestFromSettings(const ElementConfig &config, const char *element)
{
    int id = config.value(QStringLiteral("ValueID")).toInt();
    if (id == 0)
        id = DefaultDataId;
    const Unit unit(config.value(QStringLiteral("Unit")).toInt());
    try {
        const DataID dataId(id);
        return ValueRequest(dataId.id(), unit.code(), 1);
    } catch (const std::invalid_argument &error) {
        // Configuration runs from the view's build: a refused id leaves the
        // element without values instead of taking the program down.
        qWarning().noquote() << QStringLiteral("%1: %2").arg(QLatin1String(element),
                                                             QLatin1String(error.what()))
                             << id;
        return std::nullopt;
    }
}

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
    if (res.status == Response::NoData || static_cast<int>(res.value.type()) != QMetaType::Double)
        return std::nullopt;
    const double x = res.value.toDouble();
    if (!std::isfinite(x))
        return std::nullopt;
    return x;
}
