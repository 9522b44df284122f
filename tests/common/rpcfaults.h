#pragma once

#include "jsonrpcservice.h"
#include "rpcdispatcher.h"
#include "simthread.h"

#include <QString>

// Scripted faults of the simulated box's JSON-RPC methods.
namespace RpcFaults {

inline void set(SimThread &sim, const QString &method, const RpcDispatcher::Fault &fault)
{
    sim.run([&](ServerBoxSim &box) { box.rpc()->dispatcher()->setFault(method, fault); });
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

} // namespace RpcFaults
