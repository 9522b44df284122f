// A JSON-RPC request text as the simulated server box's dispatcher takes it
// (over the configuration link and HTTP alike), with every method registered.
#include "fuzzsetup.h"
#include "jsonrpcservice.h"
#include "rpcdispatcher.h"
#include "serverboxsim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    static ServerBoxSim sim; // not started: no sockets, the same methods
    sim.rpc()->dispatcher()->process(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    return 0;
}
