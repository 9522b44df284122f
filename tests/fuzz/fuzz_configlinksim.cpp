// The byte stream the simulated server box reads from a configuration link
// client: request frames one after the other, each JSON-RPC frame answered by
// the simulator's dispatcher, until a frame with a wrong marker.
#include "configlinkprotocol.h"
#include "configlinkservice.h"
#include "fuzzsetup.h"
#include "serverboxsim.h"

using namespace ConfigLinkProtocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    static ServerBoxSim sim; // not started: no sockets, the same handlers
    QByteArray stream(reinterpret_cast<const char *>(data), int(size));
    FrameHeader header;
    QByteArray payload;
    while (takeFrame(stream, RequestMarker, header, payload) == TakeResult::Taken) {
        if (header.command == JsonRpc)
            sim.configLink()->rpcResponse(payload);
    }
    return 0;
}
