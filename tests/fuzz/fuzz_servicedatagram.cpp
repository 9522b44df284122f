// A service datagram to the simulated box or Q9 device (UDP 4021): parsed,
// and the valid ones kept in their bounds.
#include "fuzzsetup.h"
#include "servicedatagramservice.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    const QByteArray datagram(reinterpret_cast<const char *>(data), int(size));
    const ServiceDatagram::Parsed parsed = ServiceDatagram::parse(datagram);
    if ((parsed.kind == ServiceDatagram::Kind::Invalid) == parsed.error.isEmpty())
        std::abort();
    if (parsed.name.size() > ServiceDatagram::MaxNameBytes || parsed.mode < -128 || parsed.mode > 127)
        std::abort();
    return 0;
}
