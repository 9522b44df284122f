// The byte stream a program reads from the configuration link: frames of any
// marker one after the other, each JSON-RPC response decoded as the client
// decodes it.
#include "configlinkprotocol.h"
#include "fuzzsetup.h"

using namespace ConfigLinkProtocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    QByteArray stream(reinterpret_cast<const char *>(data), int(size));
    for (;;) {
        if (stream.size() < HeaderSize)
            break;
        const quint8 marker = parseHeader(stream).marker;
        FrameHeader header;
        QByteArray payload;
        if (takeFrame(stream, marker, header, payload) != TakeResult::Taken)
            break;
        if (header.marker == RequestMarker && header.command == JsonRpc) {
            QByteArray reply;
            decodeRpcReply(payload, reply);
        }
    }
    return 0;
}
