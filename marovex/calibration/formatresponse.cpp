/*
 * Turns one Response into a display line. The text is the caption and separator, then either "no
 * data" or the value with its unit, then any unreliable or alarm marker. These use the same
 * separator style as the caption.
 */
#include "formatresponse.h"

#include "unit.h"

namespace {

// Three unit codes get fixed degree strings here; every other code takes Unit's name, read as
// Latin-1.
QString unitText(int code)
{
    switch (code) {
    case 3:
        return QStringLiteral("\u00B0");
    case 4:
        return QStringLiteral("\u00B0C");
    case 28:
        return QStringLiteral("\u00B0/s");
    default:
        return QString::fromLatin1(Unit(code).name());
    }
}

} // namespace

QString formatResponse(const Response &reply, const char *label, int decimals)
{
    QString text = QString::fromLatin1(label);
    // A caption ending in a newline uses newlines, not ": " or ", ". Example: caption "Heel", unit
    // 3, value 5.0 marked unreliable, one decimal gives "Heel: 5.0°, unreliable". With "Heel\n" it
    // gives "Heel\n5.0°\nunreliable".
    const bool lineBreak = text.endsWith(QLatin1Char('\n'));
    if (!text.isEmpty() && !lineBreak)
        text += QStringLiteral(": ");

    // NoData returns before any value or status marker is added.
    if (reply.status == Response::NoData)
        return text + QStringLiteral("no data");

    // Only double and float values get the decimals and the unit. Anything else is shown as its
    // plain string form, with no unit.
    const int type = reply.value.userType();
    if (type == QMetaType::Double || type == QMetaType::Float)
        text += QString::number(reply.value.toDouble(), 'f', decimals) + unitText(reply.request.unit);
    else
        text += reply.value.toString();

    if (reply.status == Response::Unreliable)
        text += lineBreak ? QStringLiteral("\nunreliable") : QStringLiteral(", unreliable");
    else if (reply.status == Response::Alarm)
        text += lineBreak ? QStringLiteral("\nALARM") : QStringLiteral(", ALARM");
    return text;
}
