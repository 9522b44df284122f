#include "maininstrumentresources.h"

#include <QtGlobal>

#include <mutex>

void initMainInstrumentResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Q_INIT_RESOURCE(maininstrument);
        Q_INIT_RESOURCE(maininstrument_fonts);
#ifdef VELTORA_HAS_MAININSTRUMENT_ARTWORK
        Q_INIT_RESOURCE(maininstrument_artwork);
#endif
    });
}
