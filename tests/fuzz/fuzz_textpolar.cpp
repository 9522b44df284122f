// A text polar as a user's file gives it: the Seatrack and the table
// layouts with the plausibility check, as the import tries them.
#include "fuzzsetup.h"
#include "textpolarimport.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    const TextPolarReading reading = readTextPolar(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    isPlausiblePolar(reading.points);
    return 0;
}
