/*
 * Runs an FTP server as a Python child process and drives it over its standard input and output.
 * The constructor makes the four root folders in a temporary directory; start copies the server
 * script out of the Qt resources, launches it and waits for its "ready <port>" line. After that,
 * each fault command writes one line and waits until readReports has counted an "ok" answer for
 * it. Lines that report uploads ("stored" or "incomplete") become signals as they arrive.
 * m_answers is the one counter shared by command and readReports.
 */
#include "ftpservice.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// Time allowed for the interpreter to start and for the server to print its ready line.
constexpr int readyTimeoutMs = 15000;
// Time allowed for each fault command to be answered.
constexpr int commandTimeoutMs = 5000;

} // namespace

// Q_INIT_RESOURCE must be used outside any namespace, hence this separate function.
static void initFtpResources()
{
    Q_INIT_RESOURCE(ftpservice);
}

FtpService::FtpService(QObject *parent)
    : QObject(parent)
{
    initFtpResources();
    // The root exists as long as m_root lives, so the folders are present before any start.
    for (const char *folder : {"media", "settings", "log", "update"})
        QDir(m_root.path()).mkpath(QLatin1String(folder));
}

FtpService::~FtpService()
{
    stop();
}

QString FtpService::rootPath() const
{
    return m_root.path();
}

// Maps a path as the client names it to the local file; "/media/a.mp4" becomes
// "<root>/media/a.mp4", with the double slash collapsed by cleanPath.
QString FtpService::path(const QString &remotePath) const
{
    return QDir::cleanPath(m_root.path() + QLatin1Char('/') + remotePath);
}

// Any earlier server is stopped first, so the call can also restart it with a new password.
bool FtpService::start(const QHostAddress &address, quint16 port)
{
    stop();
    m_error.clear();
    const QString script = m_scriptDir.filePath(QStringLiteral("ftpserver.py"));
    // The script is copied only once into m_scriptDir; a later start reuses that copy.
    if (!QFile::exists(script) && !QFile::copy(QStringLiteral(":/serverbox-sim/ftpserver.py"), script)) {
        m_error = QStringLiteral("cannot write the FTP server script");
        return false;
    }
    m_process = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password reaches the child through its environment rather than its command line.
    environment.insert(QStringLiteral("SIM_FTP_PASSWORD"), m_password);
    // Keeps Python from writing bytecode files next to the script.
    environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    m_process->setProcessEnvironment(environment);
    // The child's stderr goes straight to the simulator's stderr, so stdout carries only protocol
    // lines.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // "-u" turns off Python's output buffering, so each protocol line arrives when it is written.
    m_process->start(QLatin1String(interpreter),
                     {QStringLiteral("-u"), script, address.toString(), QString::number(port), m_root.path()});
    // If the process does not start, stop deletes it, so isRunning then returns false.
    if (!m_process->waitForStarted(readyTimeoutMs)) {
        m_error = QStringLiteral("cannot run %1: %2").arg(QLatin1String(interpreter), m_process->errorString());
        stop();
        return false;
    }
    QByteArray line;
    // The first line must begin "ready "; anything else, or no line within the timeout, counts as
    // a failed start.
    if (!readLine(&line, readyTimeoutMs) || !line.startsWith("ready ")) {
        m_error = QStringLiteral("the FTP server did not start on %1:%2 (is python3-pyftpdlib installed?)")
                      .arg(address.toString())
                      .arg(port);
        stop();
        return false;
    }
    // "ready 2121" gives port 2121; this is how a start with port 0 learns the port the server
    // took.
    m_port = quint16(line.mid(6).trimmed().toUInt());
    // Connected only after the ready line has been read synchronously, so readReports never sees
    // that line.
    connect(m_process, &QProcess::readyReadStandardOutput, this, &FtpService::readReports);
    return true;
}

// Consumes every complete line from the child: it counts "ok" answers and turns upload reports
// into signals.
void FtpService::readReports()
{
    while (m_process && m_process->canReadLine()) {
        const QByteArray line = m_process->readLine().trimmed();
        // Each "ok" answers the oldest waiting command; command compares this count with its
        // target.
        if (line == "ok") {
            ++m_answers;
            continue;
        }
        // A report has at least three words: the kind, the path and the size.
        const QList<QByteArray> words = line.split(' ');
        if (words.size() < 3)
            continue;
        // The path may hold blanks: the size is the last word.
        const qint64 size = words.last().toLongLong();
        // For "stored /a b 10": mid(7) gives "/a b 10", and chopping "10" with its blank leaves
        // "/a b" while the size is 10.
        const QString remotePath = QString::fromUtf8(line.mid(words.first().size() + 1))
                                       .chopped(words.last().size() + 1);
        // Lines of any other kind are ignored.
        if (words.first() == "stored")
            emit fileStored(remotePath, size);
        else if (words.first() == "incomplete")
            emit fileIncomplete(remotePath, size);
    }
}

// Does nothing when no server runs; otherwise it ends the child and forgets its port.
void FtpService::stop()
{
    if (!m_process)
        return;
    // Closes the child's stdin, then waits up to three seconds for it to exit before killing it.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(3000)) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
    // Deleted directly rather than later, because start may make a new process right after this
    // call.
    delete m_process;
    m_process = nullptr;
    m_port = 0;
}

bool FtpService::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

// Waits up to timeoutMs for one complete line and stores it in *line; it returns false when none
// arrives or the process stops.
bool FtpService::readLine(QByteArray *line, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // waitForReadyRead may return with only part of a line, so the wait repeats until a whole line
    // is there.
    while (!m_process->canReadLine()) {
        const qint64 left = timeoutMs - timer.elapsed();
        // On timeout or exit, a line that is already buffered is still taken, through the comma
        // expression, before giving up.
        if (left <= 0 || m_process->state() != QProcess::Running || !m_process->waitForReadyRead(int(left)))
            return m_process->canReadLine() && (*line = m_process->readLine(), true);
    }
    *line = m_process->readLine();
    return true;
}

// Sends one command line and waits until m_answers grows by one; it returns false when the server
// is not running or gives no answer within five seconds.
bool FtpService::command(const QByteArray &line)
{
    if (!isRunning())
        return false;
    // The target count is taken before writing, so an answer that arrives at once is still
    // counted.
    const int awaited = m_answers + 1;
    m_process->write(line + '\n');
    QElapsedTimer timer;
    timer.start();
    // Reports of uploads may come before the answer; readReports takes both.
    while (m_answers < awaited) {
        // The five seconds cover the whole exchange, not each wait.
        const qint64 left = commandTimeoutMs - timer.elapsed();
        if (left <= 0 || m_process->state() != QProcess::Running)
            return false;
        // The return value is not checked: readReports below handles whatever has arrived, and the
        // loop tests the time again.
        m_process->waitForReadyRead(int(left));
        // Called directly because the readyRead signal is not delivered while this loop blocks.
        readReports();
    }
    return true;
}

// The command text for each fault follows the line format that the server script reads.
bool FtpService::setRefuseLogin(bool refuse)
{
    return command(refuse ? "refuse 1" : "refuse 0");
}

bool FtpService::addMissingFile(const QString &remotePath)
{
    return command("missing " + remotePath.toUtf8());
}

bool FtpService::setThrottle(int bytesPerSecond)
{
    return command("throttle " + QByteArray::number(bytesPerSecond));
}

bool FtpService::setCutAfter(qint64 bytes)
{
    return command("cut " + QByteArray::number(bytes));
}

bool FtpService::setStoreCutAfter(qint64 bytes)
{
    return command("cutstore " + QByteArray::number(bytes));
}

bool FtpService::clearFaults()
{
    return command("clear");
}

// Shows the host the caller passes together with the port the server reported.
QString FtpService::describe(const QString &host) const
{
    if (!isRunning())
        return QStringLiteral("ftp              off");
    return QStringLiteral("ftp              TCP %1:%2 user \"ftp\", root %3").arg(host).arg(m_port).arg(m_root.path());
}
