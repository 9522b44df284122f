/*
 * Registers the image resources once, through std::call_once, however often it is called.
 */
#include "marovexdisplayresources.h"

#include <QtGlobal>

#include <mutex>

void initMarovexDisplayResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(marovexdisplay_images); });
}
