// A definition document as the server sends it, loaded into the value and
// the raw value definition registries.
#include "dataid.h"
#include "fuzzsetup.h"
#include "rawdataid.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    const std::string text(reinterpret_cast<const char *>(data), size);
    DataID::loadDefinitions(text);
    RawDataID::loadDefinitions(text);
    return 0;
}
