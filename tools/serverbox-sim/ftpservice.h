#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// The server box's FTP service: Debian's pyftpdlib, run by /usr/bin/python3
// as a child of the simulator, user "ftp" with its password, its root a folder
// holding "media/", "settings/", "log/" and "update/". Faults are scripted on
// the running server: a refused login, a file answered with 550, a throttled
// transfer, and a download or an upload whose data connection is cut after a
// number of bytes. Every upload that ended is reported (fileStored,
// fileIncomplete).
class FtpService : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *interpreter = "/usr/bin/python3";

    explicit FtpService(QObject *parent = nullptr);
    ~FtpService() override;

    // Starts the server and waits for its ready line. Port 0 takes a free one.
    bool start(const QHostAddress &address, quint16 port);
    void stop();
    bool isRunning() const;
    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }

    // The folder the FTP root shows; it exists from construction on.
    QString rootPath() const;
    QString path(const QString &remotePath) const;

    // Takes effect at the next start.
    void setPassword(const QString &password) { m_password = password; }
    QString password() const { return m_password; }

    // Scripted faults of the running server; each returns when the server took it.
    bool setRefuseLogin(bool refuse);
    bool addMissingFile(const QString &remotePath);
    // Transfers under way follow a new throttle from their next chunk on.
    bool setThrottle(int bytesPerSecond);
    bool setCutAfter(qint64 bytes);
    // An upload is cut after this many bytes (0: off); they stay in the file.
    bool setStoreCutAfter(qint64 bytes);
    bool clearFaults();

    QString describe(const QString &host) const;

signals:
    // An upload ended with the client closing the data connection, which
    // for FTP is the end of the file: remotePath as the client named it
    // ("/update/image"), size as stored.
    void fileStored(const QString &remotePath, qint64 size);
    // An upload was cut or aborted; what arrived stays in the file.
    void fileIncomplete(const QString &remotePath, qint64 size);

private:
    bool command(const QByteArray &line);
    bool readLine(QByteArray *line, int timeoutMs);
    void readReports();

    int m_answers = 0;
    QTemporaryDir m_root;
    QTemporaryDir m_scriptDir;
    QString m_password = QStringLiteral("jxq");
    QProcess *m_process = nullptr;
    quint16 m_port = 0;
    QString m_error;
};
