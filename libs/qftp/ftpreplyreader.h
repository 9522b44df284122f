#pragma once

#include <QByteArray>
#include <QQueue>
#include <QString>
#include <QStringList>

namespace Veltora {

// One reply of an FTP server: its three-digit code and its lines, the code
// and the separator taken off the first and the last line. Control
// characters of the server's text are replaced by blanks: the text is plain
// text, shown and logged as it stands.
struct FtpReply
{
    int code = 0;
    QStringList lines;

    // "code text", the lines of a multi-line reply joined by blanks, cut to
    // maxLength characters: what an error text quotes.
    QString summary(int maxLength = 200) const;
};

// Reads the replies of an FTP control connection from its bytes as they
// arrive, in pieces of any size, apart from any socket. A reply is one line
// "ddd text" (or "ddd" alone), or a multi-line reply from "ddd-text" to the
// first line that begins with the same code and a blank. Lines end in CR LF;
// a bare LF is taken too, empty lines between replies are skipped. Anything
// else (a line that begins no reply, a line or a reply too long to be one)
// is an error, after which the reader takes nothing more.
class FtpReplyReader
{
public:
    enum class Error {
        None,
        BadLine, // a line outside a reply that begins none
        LineTooLong, // a line of more than MaxLineLength bytes
        TooManyLines, // a multi-line reply of more than MaxLines lines
    };

    static constexpr int MaxLineLength = 2048;
    static constexpr int MaxLines = 256;

    // False once an error has been found (now or before).
    bool feed(const QByteArray &bytes);
    // The oldest whole reply not yet taken.
    bool takeReply(FtpReply *reply);
    bool hasReply() const { return !m_ready.isEmpty(); }

    Error error() const { return m_error; }
    // The error in words, with the offending line's start; empty without one.
    QString errorString() const { return m_errorString; }
    // Bytes of an unfinished line or reply are held.
    bool inReply() const { return m_inMultiLine || !m_line.isEmpty(); }

    // Forgets everything, errors included (a new connection).
    void clear();

private:
    bool takeLine(const QByteArray &line);
    bool fail(Error error, const QString &text);
    bool failTooLong(const QByteArray &line);

    QByteArray m_line; // the unfinished line
    FtpReply m_current; // the multi-line reply being read
    bool m_inMultiLine = false;
    QQueue<FtpReply> m_ready;
    Error m_error = Error::None;
    QString m_errorString;
};

// The data port of a PASV (227) reply: the first six numbers "h1,h2,h3,h4,p1,p2"
// of its text that no digit touches, each 0 to 255, the port p1 * 256 + p2 and not 0. The host is
// read and checked, never used: data goes to the control connection's peer.
bool parsePassiveReply(const QString &text, quint16 *port, QString *error = nullptr);
// The data port of an EPSV (229) reply: "(" d d d port d ")" with one
// delimiter character d, the port 1 to 65535.
bool parseExtendedPassiveReply(const QString &text, quint16 *port, QString *error = nullptr);

} // namespace Veltora
