#include "marovexqmltypes.h"

#include "ftpclient.h"
#include "globalstate.h"
#include "localfiles.h"
#include "locateserver.h"
#include "menumanager.h"
#include "rawdataqml.h"
#include "serversession.h"
#include "settingsarchivedownload.h"
#include "vtinterpolator.h"
#include "windtablemodel.h"

#include <QtQml>

#include <mutex>

namespace {

// The process-wide instance, used by every engine and owned by none (an
// instance registration would tie it to the first engine only).
template<typename T> QObject *existing(QQmlEngine *, QJSEngine *)
{
    QObject *object = T::instance();
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

} // namespace

void registerMarovexQmlTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qmlRegisterType<LocateServer>("LocateServer", 1, 0, "LocateServer");
        // Its reasons (ServerSession.TimedOut), for LocateServer.notStored().
        qmlRegisterUncreatableMetaObject(ServerSession::staticMetaObject, "LocateServer", 1, 0, "ServerSession",
                                         QStringLiteral("ServerSession only names reasons in QML"));
        VtInterpolator::registerQmlType();
        registerRawDataQmlTypes();
        qmlRegisterType<FtpClient>("FtpClient", 1, 0, "FtpClient");
        qmlRegisterType<SettingsArchiveDownload>("SettingsArchiveDownload", 1, 0, "SettingsArchiveDownload");
        WindTableModel::registerQmlType();
        qmlRegisterSingletonType<LocalFiles>(
            "LocalFiles", 1, 0, "LocalFiles",
            [](QQmlEngine *, QJSEngine *) -> QObject * { return new LocalFiles; });
        // Registered by its own code, which the shell does not link:
        // DisplaySetup (DisplaySetup::registerQmlType).
        qmlRegisterSingletonType<MenuManager>("MenuManager", 1, 0, "MenuManager", existing<MenuManager>);
        qmlRegisterSingletonType<GlobalState>("GlobalState", 1, 0, "GlobalState", existing<GlobalState>);
    });
}
