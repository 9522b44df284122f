// What an FTP server sends on the control connection: the reply reader fed
// at once and in pieces split where the first byte says, which must read
// the same replies; and the passive replies' ports read from every text.
#include "ftpreplyreader.h"
#include "fuzzsetup.h"

#include <cstdlib>

namespace {

QList<Veltora::FtpReply> readAll(Veltora::FtpReplyReader &reader, bool *good)
{
    QList<Veltora::FtpReply> replies;
    Veltora::FtpReply reply;
    while (reader.takeReply(&reply)) {
        if (reply.code < 100 || reply.code > 599 || reply.lines.isEmpty()
            || reply.lines.size() > Veltora::FtpReplyReader::MaxLines + 1)
            std::abort();
        replies << reply;
    }
    *good = reader.error() == Veltora::FtpReplyReader::Error::None;
    return replies;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzSetUp();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    Veltora::FtpReplyReader whole;
    whole.feed(bytes);
    bool wholeGood = false;
    const QList<Veltora::FtpReply> wholeReplies = readAll(whole, &wholeGood);

    const int split = size == 0 ? 0 : int(data[0] % (size + 1));
    Veltora::FtpReplyReader pieces;
    if (pieces.feed(bytes.left(split)))
        pieces.feed(bytes.mid(split));
    bool piecesGood = false;
    const QList<Veltora::FtpReply> piecesReplies = readAll(pieces, &piecesGood);
    if (wholeGood != piecesGood || wholeReplies.size() != piecesReplies.size())
        std::abort();
    for (int i = 0; i < wholeReplies.size(); ++i) {
        if (wholeReplies[i].code != piecesReplies[i].code || wholeReplies[i].lines != piecesReplies[i].lines)
            std::abort();
    }

    for (const Veltora::FtpReply &reply : wholeReplies) {
        const QString text = reply.lines.join(QLatin1Char(' '));
        quint16 port = 0;
        if (Veltora::parsePassiveReply(text, &port) && port == 0)
            std::abort();
        if (Veltora::parseExtendedPassiveReply(text, &port) && port == 0)
            std::abort();
        reply.summary();
    }
    return 0;
}
