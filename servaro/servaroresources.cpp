/*
 * Registers the servaro_icons resource once, however often this runs.
 */
#include "servaroresources.h"

#include <QtGlobal>

#include <mutex>

void initServaroResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(servaro_icons); });
}
