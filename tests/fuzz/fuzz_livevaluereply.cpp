// A live-value reply datagram against requests for the data ids 1..n: the
// first byte chooses n (0 to 8), the rest is the datagram. The request id is
// taken from the datagram, so that the walk over the values is reached.
#include "fuzzsetup.h"
#include "livevalueprotocol.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    if (size < 1)
        return 0;
    QVector<ValueRequest> requests;
    for (int i = 0; i < data[0] % 9; ++i)
        requests.append(ValueRequest(i + 1, i));
    const QByteArray datagram(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const quint32 id = datagram.size() >= 4 ? qFromLittleEndian<quint32>(datagram.constData()) : 0;
    LiveValueProtocol::decodeReply(datagram, id, requests);
    return 0;
}
