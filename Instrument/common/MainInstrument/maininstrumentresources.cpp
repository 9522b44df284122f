/*
 * Registers the library's resources and the root item type once per process.
 */
#include "maininstrumentresources.h"

#include "instrumentroot.h"

#include <QQmlEngine>
#include <QtGlobal>

#include <mutex>

void initMainInstrumentResources()
{
    static std::once_flag once;
    // call_once keeps repeated or concurrent calls from registering the resources and the QML type
    // a second time.
    std::call_once(once, [] {
        Q_INIT_RESOURCE(maininstrument);
        Q_INIT_RESOURCE(maininstrument_fonts);
#ifdef VELTORA_HAS_MAININSTRUMENT_ARTWORK
        Q_INIT_RESOURCE(maininstrument_artwork);
#endif
        qmlRegisterType<InstrumentRoot>("CustomComponents", 1, 0, "InstrumentRoot");
    });
}
