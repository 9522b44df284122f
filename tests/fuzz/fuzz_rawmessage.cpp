// A "RAW" message of the message bus as the recorder takes it: decoded as the
// subscriber decodes it, then each object checked before it is stored.
#include "fuzzsetup.h"
#include "logdatabase.h"
#include "nanoreader.h"
#include "rawmessage.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    for (const QJsonObject &object : NanoReader::decodeMessage(reinterpret_cast<const char *>(data), int(size))) {
        LogRecord record;
        if (RawMessage::read(object, &record) != RawMessage::Fault::None)
            continue;
        // What passes is stored: a positive source, an id of 0 or more, a
        // time whose milliseconds fit, a finite value.
        if (record.sensorId < 1 || record.rawId < 0 || !(record.time > 0)
            || !std::isfinite(LogDatabase::storedValue(record.value)))
            std::abort();
    }
    return 0;
}
