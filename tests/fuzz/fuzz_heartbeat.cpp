// A heartbeat datagram of the discovery channel.
#include "fuzzsetup.h"
#include "heartbeatprotocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    HeartbeatProtocol::Heartbeat heartbeat;
    HeartbeatProtocol::parse(QByteArray(reinterpret_cast<const char *>(data), int(size)), &heartbeat);
    return 0;
}
