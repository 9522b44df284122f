#include "glasselresources.h"

#include "statusscreen.h"

#include <QtGlobal>

#include <mutex>

// Registers the resources once per process, however often it is called, even from several threads.
void initGlasselResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Q_INIT_RESOURCE(glassel);
        StatusScreen::initResources();
    });
}
