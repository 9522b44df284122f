// A live-value request datagram as the simulated server box answers it.
#include "boatstate.h"
#include "fuzzsetup.h"
#include "livevalueservice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    static BoatState boat;
    static LiveValueService service(&boat);
    service.replyFor(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    return 0;
}
