// Qt alone, no code of the project: an FTP download through
// QNetworkAccessManager, read as it arrives and aborted, in a running event
// loop; the reply is deleted, then the manager, and the application ends.
// Built with -fsanitize=address, LeakSanitizer reports the aborted transfer's
// FTP connection (Qt's QFtp with its control and data sockets and their
// buffers, about 59 KB) as indirect leaks: Qt 5.15 never frees it. The server
// is Debian's pyftpdlib, started here on loopback.
//
//   VELTORA_BUILD_DIR=build-asan scripts/build -DVELTORA_SANITIZE=ON
//   unshare -n sh -c 'ip link set lo up; build-asan/tests/sanitizer/qftp-abort-leak'
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("big.bin")));
    if (!file.open(QIODevice::WriteOnly) || !file.resize(64 << 20))
        return 2;
    file.close();

    constexpr quint16 port = 21210;
    const QString host = QHostAddress(QHostAddress::LocalHost).toString();
    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"), host,
                  QStringLiteral("-p"), QString::number(port), QStringLiteral("-d"), dir.path()});
    bool listening = false;
    for (int i = 0; i < 100 && !listening; ++i) {
        QTcpSocket probe;
        probe.connectToHost(host, port);
        listening = probe.waitForConnected(100);
        if (!listening)
            QTest::qWait(100);
    }
    if (!listening)
        return 3;

    auto *manager = new QNetworkAccessManager;
    QTimer::singleShot(0, manager, [manager, host, port] {
        QNetworkReply *reply
            = manager->get(QNetworkRequest(QUrl(QStringLiteral("ftp://%1:%2/big.bin").arg(host).arg(port))));
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] {
            reply->readAll();
            if (reply->isRunning())
                reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    });
    QTimer::singleShot(3000, [manager] { delete manager; });
    QTimer::singleShot(4000, &app, &QCoreApplication::quit);
    const int result = app.exec();
    server.kill();
    server.waitForFinished();
    return result;
}
