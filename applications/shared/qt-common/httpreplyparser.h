#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// Reads one HTTP/1.x response from a byte stream fed in pieces of any size:
// the status line, the header fields and the body, delimited by
// Content-Length, by the chunked transfer coding or by the end of the
// connection. Interim 1xx responses are skipped. Bytes after the response are
// kept apart (a server that sends more than it was asked for).
class HttpReplyParser
{
public:
    enum class State { Incomplete, Complete, Failed };
    enum class Error {
        None,
        BadStatusLine,
        BadHeaderField,
        HeaderTooLarge,
        BadContentLength,
        UnsupportedTransferCoding,
        BadChunk,
        BodyTooLarge,
        Truncated, // the connection ended before the response did
    };

    static constexpr int maxHeaderSize = 64 * 1024;
    static constexpr qint64 maxBodySize = 256 * 1024 * 1024;

    // Forgets everything for the next response.
    void reset();
    // Takes the next bytes of the stream.
    State feed(const QByteArray &bytes);
    // The connection has ended: completes a body delimited by the end,
    // anything else unfinished fails as Truncated.
    State finish();

    State state() const { return m_state; }
    Error error() const { return m_error; }
    // What went wrong, in words, for a log line or an exception.
    QByteArray errorText() const;
    // True once a byte of the response has arrived.
    bool started() const { return m_started; }

    int status() const { return m_status; }
    QByteArray reason() const { return m_reason; }
    // The value of the first field of that name (case-insensitive).
    QByteArray header(const QByteArray &name) const;
    QByteArray body() const { return m_body; }
    // Whether the connection can carry the next request after this response.
    bool keepAlive() const;
    // Bytes that came after the end of the response.
    QByteArray surplus() const { return m_buffer; }

private:
    enum class Stage { StatusLine, Fields, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose, Done };

    // The next line without its CR LF (a bare LF is taken too); false while
    // the line is incomplete.
    bool takeLine(QByteArray &line);
    bool parseStatusLine(const QByteArray &line);
    bool parseField(const QByteArray &line);
    // After the header: how the body is delimited.
    void startBody();
    void run();
    void fail(Error error);
    void complete();

    State m_state = State::Incomplete;
    Error m_error = Error::None;
    Stage m_stage = Stage::StatusLine;
    QByteArray m_buffer;
    int m_headerBytes = 0;
    int m_searched = 0; // bytes of the buffer known to hold no line end
    bool m_started = false;
    bool m_http10 = false;
    int m_status = 0;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_fields; // names in lower case
    QByteArray m_body;
    qint64 m_remaining = 0;
};
