/*
 * Parses one HTTP/1.x response incrementally as bytes arrive. feed appends to a buffer and runs a
 * stage machine until it needs more bytes or the state becomes Complete or Failed. The stages are
 * the status line, the header fields, then a body read by Content-Length, by chunks, or until the
 * connection closes. finish is called when the connection closes: it completes a body read until
 * close and reports any other open stage as truncated. maxHeaderSize limits header and chunk lines
 * and maxBodySize limits the body. Bytes left in the buffer after completion are surplus, and
 * keepAlive refuses to reuse the connection when there are any.
 */
#include "httpreplyparser.h"

#include <algorithm>

namespace {

bool isDigits(const QByteArray &text)
{
    // Empty text is not digits, so an empty status code or Content-Length fails.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

// A comma-separated header value holds the token (case-insensitive).
bool hasToken(const QByteArray &value, const QByteArray &token)
{
    const QList<QByteArray> parts = value.split(',');
    // Only the parts are lowered, so the token must be given in lower case. For example,
    // "Keep-Alive, Upgrade" holds "keep-alive".
    return std::any_of(parts.cbegin(), parts.cend(),
                       [&token](const QByteArray &part) { return part.trimmed().toLower() == token; });
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void HttpReplyParser::reset()
{
    *this = HttpReplyParser();
}

HttpReplyParser::State HttpReplyParser::feed(const QByteArray &bytes)
{
    if (m_state != State::Incomplete) {
        m_buffer.append(bytes); // after the end: surplus
        return m_state;
    }
    // m_started lets errorText tell a connection closed before any byte from one closed in the
    // middle of a reply.
    if (!bytes.isEmpty())
        m_started = true;
    m_buffer.append(bytes);
    run();
    return m_state;
}

HttpReplyParser::State HttpReplyParser::finish()
{
    if (m_state != State::Incomplete)
        return m_state;
    // Only a body that ends with the connection ends normally here. Every other stage means
    // truncation, including a status line that never arrived.
    if (m_stage == Stage::UntilClose)
        complete();
    else
        fail(Error::Truncated);
    return m_state;
}

QByteArray HttpReplyParser::errorText() const
{
    switch (m_error) {
    case Error::None:
        return {};
    case Error::BadStatusLine:
        return QByteArrayLiteral("malformed status line in the reply");
    case Error::BadHeaderField:
        return QByteArrayLiteral("malformed header field in the reply");
    case Error::HeaderTooLarge:
        return QByteArrayLiteral("reply header too large");
    case Error::BadContentLength:
        return QByteArrayLiteral("invalid Content-Length in the reply");
    case Error::UnsupportedTransferCoding:
        return QByteArrayLiteral("unsupported transfer coding in the reply");
    case Error::BadChunk:
        return QByteArrayLiteral("malformed chunk in the reply");
    case Error::BodyTooLarge:
        return QByteArrayLiteral("reply body too large");
    case Error::Truncated:
        return m_started ? QByteArrayLiteral("connection closed before the whole reply arrived")
                         : QByteArrayLiteral("connection closed without a reply");
    }
    return {};
}

QByteArray HttpReplyParser::header(const QByteArray &name) const
{
    const QByteArray lower = name.toLower();
    for (const auto &field : m_fields) {
        if (field.first == lower)
            return field.second;
    }
    return {};
}

bool HttpReplyParser::keepAlive() const
{
    // Surplus bytes after the reply mean the connection cannot be reused.
    if (m_state != State::Complete || m_stage != Stage::Done || !m_buffer.isEmpty())
        return false;
    QByteArray connection;
    for (const auto &field : m_fields) {
        // Several Connection fields are merged into one list, so "close" in any of them wins.
        if (field.first == "connection")
            connection += ',' + field.second;
    }
    if (hasToken(connection, "close"))
        return false;
    // HTTP/1.1 stays open by default; HTTP/1.0 stays open only with an explicit keep-alive token.
    return !m_http10 || hasToken(connection, "keep-alive");
}

bool HttpReplyParser::takeLine(QByteArray &line)
{
    // Bytes already searched are not searched again when more arrive.
    const int end = m_buffer.indexOf('\n', m_searched);
    if (end < 0) {
        m_searched = m_buffer.size();
        // A line that has not ended yet counts too, so an endless line fails as soon as it passes
        // the limit instead of growing the buffer without bound.
        if (m_headerBytes + m_buffer.size() > maxHeaderSize)
            fail(Error::HeaderTooLarge);
        return false;
    }
    m_searched = 0;
    // The count is not reset between the status line and the fields, so the whole header shares
    // one limit.
    m_headerBytes += end + 1;
    if (m_headerBytes > maxHeaderSize) {
        fail(Error::HeaderTooLarge);
        return false;
    }
    // Both LF and CRLF line ends are accepted; the CR is dropped.
    line = m_buffer.left(end > 0 && m_buffer.at(end - 1) == '\r' ? end - 1 : end);
    m_buffer.remove(0, end + 1);
    return true;
}

bool HttpReplyParser::parseStatusLine(const QByteArray &line)
{
    // HTTP/1.x SP 3DIGIT [SP reason]
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || line.at(8) != ' ')
        return false;
    // Example: "HTTP/1.1 200 OK" gives code 200 and reason "OK". "HTTP/1.1 200" is exactly 12
    // bytes and is accepted with an empty reason.
    const QByteArray code = line.mid(9, 3);
    if (!isDigits(code) || (line.size() > 12 && line.at(12) != ' '))
        return false;
    // Any minor version other than 0 gets the HTTP/1.1 rules for keeping the connection open.
    m_http10 = line.at(7) == '0';
    m_status = code.toInt();
    m_reason = line.mid(13);
    // Codes below 100 are rejected; 1xx codes pass here and are discarded in startBody.
    return m_status >= 100;
}

bool HttpReplyParser::parseField(const QByteArray &line)
{
    if (line.startsWith(' ') || line.startsWith('\t')) {
        // An obsolete continuation line belongs to the field before it.
        if (m_fields.isEmpty())
            return false;
        m_fields.last().second += ' ' + line.trimmed();
        return true;
    }
    const int colon = line.indexOf(':');
    if (colon <= 0)
        return false;
    const QByteArray name = line.left(colon);
    if (name.contains(' ') || name.contains('\t'))
        return false;
    // Names are stored in lower case for header(). Values are trimmed, and repeated names are kept
    // in arrival order.
    m_fields.append({name.toLower(), line.mid(colon + 1).trimmed()});
    return true;
}

void HttpReplyParser::startBody()
{
    if (m_status < 200) {
        // An interim response: the real one follows.
        m_fields.clear();
        m_status = 0;
        m_reason.clear();
        m_stage = Stage::StatusLine;
        return;
    }
    // These statuses never carry a body, so the reply ends with the header.
    if (m_status == 204 || m_status == 304) {
        complete();
        return;
    }
    // header() returns the first matching field, and Transfer-Encoding is checked before
    // Content-Length. Any Content-Length next to it is therefore ignored.
    const QByteArray coding = header("transfer-encoding");
    if (!coding.isEmpty()) {
        // Only the single coding "chunked" is accepted; a list such as "gzip, chunked" fails.
        if (coding.trimmed().toLower() != "chunked") {
            fail(Error::UnsupportedTransferCoding);
            return;
        }
        m_stage = Stage::ChunkSize;
        return;
    }
    QByteArray length;
    for (const auto &field : m_fields) {
        if (field.first != "content-length")
            continue;
        // Repeated Content-Length fields must match exactly. The 18-digit limit keeps toLongLong
        // within range.
        if (!isDigits(field.second) || field.second.size() > 18 || (!length.isNull() && length != field.second)) {
            fail(Error::BadContentLength);
            return;
        }
        length = field.second;
    }
    // Without a length, the body runs until the connection closes, and finish completes it.
    if (length.isNull()) {
        m_stage = Stage::UntilClose;
        return;
    }
    m_remaining = length.toLongLong();
    if (m_remaining > maxBodySize) {
        fail(Error::BodyTooLarge);
        return;
    }
    // The reservation is capped at 16 MiB, so a large announced length does not allocate
    // everything in advance.
    m_body.reserve(int(std::min<qint64>(m_remaining, 16 * 1024 * 1024)));
    m_stage = Stage::Body;
    if (m_remaining == 0)
        complete();
}

void HttpReplyParser::run()
{
    QByteArray line;
    while (m_state == State::Incomplete) {
        switch (m_stage) {
        case Stage::StatusLine:
            if (!takeLine(line))
                return;
            // Only one CRLF or two bare LFs bring the count to 2 or less, so at most that much
            // line end is skipped. After an interim response the count is already higher, so
            // nothing is skipped there.
            if (line.isEmpty() && m_status == 0 && m_fields.isEmpty() && m_headerBytes <= 2)
                continue; // a stray line end before the response
            if (!parseStatusLine(line)) {
                fail(Error::BadStatusLine);
                return;
            }
            m_stage = Stage::Fields;
            break;
        case Stage::Fields:
            if (!takeLine(line))
                return;
            if (line.isEmpty())
                startBody();
            else if (!parseField(line))
                fail(Error::BadHeaderField);
            break;
        case Stage::Body:
        case Stage::ChunkData: {
            // Only the remaining count is taken. Bytes past the body or the chunk stay in the
            // buffer for the next stage, or as surplus.
            const int take = int(std::min<qint64>(m_remaining, m_buffer.size()));
            if (take == 0)
                return;
            m_body.append(m_buffer.constData(), take);
            m_buffer.remove(0, take);
            m_remaining -= take;
            if (m_remaining == 0) {
                if (m_stage == Stage::Body)
                    complete();
                else
                    m_stage = Stage::ChunkEnd;
            }
            break;
        }
        case Stage::ChunkSize: {
            if (!takeLine(line))
                return;
            // Hex size, then optional extensions after ';'.
            const int semicolon = line.indexOf(';');
            // Example: "1a;name=x" gives the size text "1a", which is 26 bytes.
            const QByteArray size = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
            qint64 value = 0;
            // At most 15 hex digits keep the value below 2^60, so the arithmetic cannot overflow.
            bool valid = !size.isEmpty() && size.size() <= 15;
            for (const char c : size) {
                const int digit = hexDigit(c);
                if (digit < 0) {
                    valid = false;
                    break;
                }
                value = value * 16 + digit;
            }
            if (!valid) {
                fail(Error::BadChunk);
                return;
            }
            // The check runs at the size line, before any of the chunk's data arrives.
            if (m_body.size() + value > maxBodySize) {
                fail(Error::BodyTooLarge);
                return;
            }
            m_remaining = value;
            m_stage = value == 0 ? Stage::Trailer : Stage::ChunkData;
            // Chunk lines count against the header limit only one by one.
            m_headerBytes = 0;
            break;
        }
        case Stage::ChunkEnd:
            if (!takeLine(line))
                return;
            // The data of each chunk must be followed by an empty line.
            if (!line.isEmpty()) {
                fail(Error::BadChunk);
                return;
            }
            m_stage = Stage::ChunkSize;
            m_headerBytes = 0;
            break;
        case Stage::Trailer:
            if (!takeLine(line))
                return;
            // Trailer fields are read and discarded; only the empty line ends the reply.
            if (line.isEmpty())
                complete();
            break;
        case Stage::UntilClose:
            // Everything buffered here is body, and the reply ends only through finish.
            if (m_body.size() + m_buffer.size() > maxBodySize) {
                fail(Error::BodyTooLarge);
                return;
            }
            m_body.append(m_buffer);
            m_buffer.clear();
            return;
        case Stage::Done:
            return;
        }
    }
}

void HttpReplyParser::fail(Error error)
{
    m_state = State::Failed;
    m_error = error;
}

void HttpReplyParser::complete()
{
    m_state = State::Complete;
    m_stage = Stage::Done;
}
