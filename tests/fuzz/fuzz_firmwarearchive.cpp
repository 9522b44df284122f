// An update archive: the whole-gzip-stream check, fed at once and in two
// pieces split where the first byte says; both must come to one verdict.
#include "firmwarearchive.h"
#include "fuzzsetup.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    const char *bytes = reinterpret_cast<const char *>(data);
    GzipStreamCheck whole;
    const bool wholeGood = whole.feed(bytes, qint64(size)) && whole.finish();

    const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
    GzipStreamCheck pieces;
    const bool piecesGood = pieces.feed(bytes, qint64(split)) && pieces.feed(bytes + split, qint64(size - split))
                            && pieces.finish();
    if (wholeGood != piecesGood || (wholeGood && whole.decodedBytes() != pieces.decodedBytes()))
        std::abort();
    return 0;
}
