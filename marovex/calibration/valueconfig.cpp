/*
 * Maps value ids to their configuration ids and writes a value's name through the server.
 */
#include "valueconfig.h"

#include "dataid.h"
#include "serverinterface.h"

namespace ValueConfig {

int configId(int valueId)
{
    // A valid value id is mapped through DataID::configID(); any other number is returned
    // unchanged.
    return DataID::isValidId(valueId) ? DataID(valueId).configID() : valueId;
}

void writeName(int valueId, const QString &name)
{
    // The setting key is the fixed string "Name"; the name argument is sent as its value.
    ServerInterface::callServer("writeValueConfig", {{QStringLiteral("valueID"), valueId},
                                                     {QStringLiteral("name"), QStringLiteral("Name")},
                                                     {QStringLiteral("value"), name}});
}

} // namespace ValueConfig
