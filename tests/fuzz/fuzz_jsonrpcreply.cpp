// A JSON-RPC reply text as the programs' client takes it, for a call and for
// its typed result.
#include "fuzzsetup.h"

#include <jsonrpccxx/client.h>

#include <string>

namespace {

class Canned : public jsonrpccxx::IClientConnector
{
public:
    std::string reply;
    std::string Send(const std::string &) override { return reply; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    Canned connector;
    connector.reply.assign(reinterpret_cast<const char *>(data), size);
    jsonrpccxx::JsonRpcClient client(connector, jsonrpccxx::version::v2);
    try {
        client.CallMethod(1, "getService", nlohmann::json::object());
    } catch (const jsonrpccxx::JsonRpcException &) {
    }
    return 0;
}
