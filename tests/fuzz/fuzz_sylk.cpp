// An ORC speed guide in SYLK as a user's file gives it: the SYLK reader into
// the speed guide interpreter, and each row checked as it would be written.
#include "fuzzsetup.h"
#include "orcimport.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    std::istringstream text(std::string(reinterpret_cast<const char *>(data), size));
    readOrcSpeedGuide(text);
    return 0;
}
