#pragma once

#include "configlinkservice.h"
#include "httpservice.h"
#include "jsonrpcservice.h"
#include "rpcdispatcher.h"
#include "simthread.h"

#include <QMetaObject>
#include <QString>

#include <memory>

// Scripted faults of the simulated box's JSON-RPC methods.
namespace RpcFaults {

inline void set(SimThread &sim, const QString &method, const RpcDispatcher::Fault &fault)
{
    sim.run([&](ServerBoxSim &box) { box.rpc()->dispatcher()->setFault(method, fault); });
}

// The box holds every answer over HTTP back (the requests are handled);
// false sends those held and holds no more.
inline void holdHttp(SimThread &sim, bool hold)
{
    sim.run([hold](ServerBoxSim &box) {
        box.rpc()->setHoldHttpAnswers(hold);
        if (!hold)
            box.http()->releaseHeld();
    });
}

// The next `count` calls (-1: all until cleared) are answered with an error object.
inline RpcDispatcher::Fault errorObject(int count)
{
    RpcDispatcher::Fault fault;
    fault.kind = RpcDispatcher::Fault::ErrorObject;
    fault.remaining = count;
    return fault;
}

// The next `count` calls are answered delayMs late.
inline RpcDispatcher::Fault delay(int delayMs, int count = 1)
{
    RpcDispatcher::Fault fault;
    fault.kind = RpcDispatcher::Fault::Delay;
    fault.delayMs = delayMs;
    fault.remaining = count;
    return fault;
}

// The configuration link goes down during the next call of `method` over it:
// that call's answer never comes, and the box then closes the link (close) or
// stays silent on it, so that the program gives up waiting. The box answers
// nothing on the link (version checks of new connections included) until its
// fault is cleared: configLink()->setFault({}).
inline void loseLinkDuring(SimThread &sim, const QString &method, bool close)
{
    sim.run([method, close](ServerBoxSim &box) {
        ConfigLinkService *link = box.configLink();
        auto once = std::make_shared<QMetaObject::Connection>();
        // Handled before the link sends the answer: the fault set here
        // already withholds it.
        *once = QObject::connect(box.rpc()->dispatcher(), &RpcDispatcher::requestHandled, link,
                                 [link, method, close, once](const QString &name, bool) {
                                     if (name != method)
                                         return;
                                     QObject::disconnect(*once);
                                     ConfigLinkService::Fault silence;
                                     silence.kind = ConfigLinkService::Fault::Silence;
                                     link->setFault(silence);
                                     if (close)
                                         QMetaObject::invokeMethod(link, &ConfigLinkService::closeClients,
                                                                   Qt::QueuedConnection);
                                 });
    });
}

} // namespace RpcFaults
