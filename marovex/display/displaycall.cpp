/*
 * Every caller shares one counter of calls still waiting for ServerInterface::callServer, and
 * waiting() reads that counter.
 */
#include "displaycall.h"

#include "serverinterface.h"

namespace {

int &pending()
{
    static int count = 0;
    return count;
}

} // namespace

QVariant DisplayCall::call(const char *method, const QVariantMap &params)
{
    ++pending();
    const QVariant result = ServerInterface::callServer(method, params);
    --pending();
    return result;
}

bool DisplayCall::waiting()
{
    return pending() > 0;
}
