// A message from the message bus as the subscriber decodes it.
#include "fuzzsetup.h"
#include "nanoreader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    NanoReader::decodeMessage(reinterpret_cast<const char *>(data), int(size));
    return 0;
}
