#include "maininstrumentresources.h"

#include <QtGlobal>

#include <mutex>

void initMainInstrumentResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Q_INIT_RESOURCE(maininstrument);
        Q_INIT_RESOURCE(maininstrument_fonts);
        Q_INIT_RESOURCE(maininstrument_artwork);
    });
}
