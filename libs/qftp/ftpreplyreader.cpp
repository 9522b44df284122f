/*
 * Splits the bytes of an FTP control connection into replies. feed appends bytes to the unfinished
 * line in m_line, cuts each complete line at LF and hands it to takeLine. takeLine either starts a
 * reply, adds to the multi-line reply held in m_current, or queues a finished reply in m_ready for
 * takeReply. Every error goes through fail, which records it and drops the partial state; from
 * then on feed refuses all input until clear. Two free functions read the data port out of PASV
 * and EPSV reply texts.
 */
#include "ftpreplyreader.h"

#include <QRegularExpression>

namespace Veltora {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "ddd" with a first digit 1 to 5, at the start of the line.
bool beginsWithCode(const QByteArray &line)
{
    return line.size() >= 3 && line[0] >= '1' && line[0] <= '5' && isDigit(line[1]) && isDigit(line[2]);
}

// The server's text as plain text: no control characters.
QString plainText(const QByteArray &bytes)
{
    // Every C0 and C1 control character, tab included, becomes a blank, so a reply cannot bring
    // line breaks or escapes into logs or error texts.
    QString text = QString::fromUtf8(bytes);
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return text;
}

// The start of a line for an error text: printable ASCII only.
QString lineStart(const QByteArray &line)
{
    QString text;
    // At most 40 bytes are quoted, with each non-printable byte shown as '?'. A longer line ends
    // in "..." inside the quotes.
    for (const char c : line.left(40))
        text += c >= 0x20 && c < 0x7f ? QLatin1Char(c) : QLatin1Char('?');
    return QLatin1Char('"') + text + (line.size() > 40 ? QStringLiteral("...\"") : QStringLiteral("\""));
}

bool failParse(QString *error, const QString &text)
{
    // The error text is optional; a null pointer only gets the false result.
    if (error)
        *error = text;
    return false;
}

} // namespace

QString FtpReply::summary(int maxLength) const
{
    QStringList parts;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // Blank lines are dropped. For example, code 550 with the lines "No such file" and ""
        // gives "550 No such file".
        if (!trimmed.isEmpty())
            parts << trimmed;
    }
    QString text = QString::number(code);
    if (!parts.isEmpty())
        text += QLatin1Char(' ') + parts.join(QLatin1Char(' '));
    // The text is cut so that, with the "...", it is maxLength characters long. With maxLength 10,
    // "550 No such file" becomes "550 No ..." (7 + 3). qMax keeps left() from getting a negative
    // count when maxLength is below 3.
    if (text.size() > maxLength)
        text = text.left(qMax(0, maxLength - 3)) + QStringLiteral("...");
    return text;
}

bool FtpReplyReader::feed(const QByteArray &bytes)
{
    // Once an error is set, all later input is refused until clear() is called.
    if (m_error != Error::None)
        return false;
    int start = 0;
    while (start < bytes.size()) {
        const int end = bytes.indexOf('\n', start);
        // With no LF left in this piece, the rest of the piece is kept in m_line as an unfinished
        // line.
        const int stop = end < 0 ? bytes.size() : end;
        // One byte more than a line may hold: its CR.
        if (m_line.size() + (stop - start) > MaxLineLength + 1)
            return failTooLong(m_line + bytes.mid(start, 40));
        m_line.append(bytes.constData() + start, stop - start);
        if (end < 0)
            break;
        start = end + 1;
        QByteArray line;
        // Swapping empties m_line for the next line without copying the finished one.
        line.swap(m_line);
        if (line.endsWith('\r'))
            line.chop(1);
        else if (line.size() > MaxLineLength)
            return failTooLong(line);
        if (!takeLine(line))
            return false;
    }
    return true;
}

bool FtpReplyReader::takeLine(const QByteArray &line)
{
    if (m_inMultiLine) {
        const QByteArray code = QByteArray::number(m_current.code);
        // The closing line is the code alone or the code followed by a blank, e.g. "211 End". A
        // line "211-x" stays an inner line.
        if (line.startsWith(code) && (line.size() == 3 || line[3] == ' ')) {
            // The closing line is taken even when the reply already holds MaxLines lines, because
            // the limit below applies only to inner lines.
            m_current.lines << plainText(line.mid(4));
            m_ready.enqueue(m_current);
            m_current = FtpReply();
            m_inMultiLine = false;
            return true;
        }
        if (m_current.lines.size() >= MaxLines)
            return fail(Error::TooManyLines,
                        QStringLiteral("a reply %1 of more than %2 lines").arg(m_current.code).arg(MaxLines));
        // Many servers begin every inner line with "ddd-" as well.
        m_current.lines << plainText(line.startsWith(code + '-') ? line.mid(4) : line);
        return true;
    }
    // Empty lines between replies carry nothing and are skipped.
    if (line.isEmpty())
        return true;
    // The fourth byte, if any, must be a blank or '-'. So "220" and "220 ready" begin a reply, but
    // "2200" and "22x" are errors.
    if (!beginsWithCode(line) || (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
        return fail(Error::BadLine, QStringLiteral("a line that begins no reply: %1").arg(lineStart(line)));
    FtpReply reply;
    reply.code = line.left(3).toInt();
    reply.lines << plainText(line.mid(4));
    // A '-' after the code opens a multi-line reply, which is held in m_current until its closing
    // line arrives.
    if (line.size() > 3 && line[3] == '-') {
        m_current = reply;
        m_inMultiLine = true;
        return true;
    }
    m_ready.enqueue(reply);
    return true;
}

bool FtpReplyReader::takeReply(FtpReply *reply)
{
    // Replies come out oldest first; with none queued, *reply is left untouched.
    if (m_ready.isEmpty())
        return false;
    *reply = m_ready.dequeue();
    return true;
}

bool FtpReplyReader::fail(Error error, const QString &text)
{
    // Replies already complete stay in m_ready and can still be taken after the error; only the
    // partial line and reply are dropped.
    m_error = error;
    m_errorString = text;
    m_line.clear();
    m_current = FtpReply();
    m_inMultiLine = false;
    return false;
}

bool FtpReplyReader::failTooLong(const QByteArray &line)
{
    return fail(Error::LineTooLong,
                QStringLiteral("a reply line of more than %1 bytes: %2").arg(MaxLineLength).arg(lineStart(line)));
}

void FtpReplyReader::clear()
{
    // Unlike fail, clear also empties the finished replies and the error.
    m_line.clear();
    m_current = FtpReply();
    m_inMultiLine = false;
    m_ready.clear();
    m_error = Error::None;
    m_errorString.clear();
}

bool parsePassiveReply(const QString &text, quint16 *port, QString *error)
{
    // The lookarounds stop a match from starting or ending inside a longer number, so "1234,..."
    // cannot match from "234". The first such group of six numbers in the text wins.
    static const QRegularExpression numbers(
        QStringLiteral("(?<![0-9])([0-9]{1,3}),([0-9]{1,3}),([0-9]{1,3}),([0-9]{1,3}),([0-9]{1,3}),([0-9]{1,3})(?![0-9])"));
    const QRegularExpressionMatch match = numbers.match(text);
    if (!match.hasMatch())
        return failParse(error, QStringLiteral("no address in the passive reply"));
    int values[6];
    for (int i = 0; i < 6; ++i) {
        values[i] = match.captured(i + 1).toInt();
        if (values[i] > 255)
            return failParse(error, QStringLiteral("a number above 255 in the passive reply"));
    }
    // The port is p1 * 256 + p2. For "(192,168,1,2,19,137)" that is 19 * 256 + 137 = 5001.
    const int value = values[4] * 256 + values[5];
    if (value == 0)
        return failParse(error, QStringLiteral("port 0 in the passive reply"));
    *port = quint16(value);
    return true;
}

bool parseExtendedPassiveReply(const QString &text, quint16 *port, QString *error)
{
    // The delimiter is any printable character but a digit.
    static const QRegularExpression form(QStringLiteral("\\(([!-/:-~])\\1\\1([0-9]{1,5})\\1\\)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return failParse(error, QStringLiteral("no port in the extended passive reply"));
    const int value = match.captured(2).toInt();
    // Five digits can reach 99999, so the range is checked here.
    if (value < 1 || value > 65535)
        return failParse(error, QStringLiteral("port %1 in the extended passive reply").arg(value));
    *port = quint16(value);
    return true;
}

} // namespace Veltora
