/*
 * Registers the racing artwork resources once per process, and only in builds that define
 * VELTORA_HAS_RACING_ARTWORK.
 */
#include "racingresources.h"

#include <QtGlobal>

#include <mutex>

// Outside every namespace, as Q_INIT_RESOURCE needs.
static void initRacingArtwork()
{
#ifdef VELTORA_HAS_RACING_ARTWORK
    Q_INIT_RESOURCE(racing_artwork);
#endif
}

void initRacingResources()
{
    static std::once_flag once;
    std::call_once(once, initRacingArtwork);
}
