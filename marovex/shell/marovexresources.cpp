/*
 * Registers the shell's compiled-in QML and image resources and the font resources, once per
 * process however often called.
 */
#include "marovexresources.h"

#include "applicationfonts.h"

#include <QtGlobal>

#include <mutex>

void initMarovexShellResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Q_INIT_RESOURCE(marovexshell);
        Q_INIT_RESOURCE(marovexshell_images);
        initApplicationFontResources();
    });
}
