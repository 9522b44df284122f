#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QObject>
#include <QString>

class RpcDispatcher;
class ServerBoxSim;

// The box's settings as a whole and its media files, on the JSON-RPC dispatcher:
//   "removeMediaFile"     {"filename"}: a file directly below "/media/", gone
//                         from the FTP folder and the web server
//   "systemBackup"        packs the settings (configuration, data types,
//                         display mode) as a gzip-compressed tar into
//                         "/media/" and answers that path (scripted: only
//                         its first bytes, the whole of it perhaps later)
//   "systemRestore"       unpacks "/media/veltora-server-settings.tar.gz";
//                         anything but an archive of "systemBackup" is an error
//   "systemFactoryReset"  {"serial"}: with the box's serial number, back to the
//                         built-in configuration and the scenario's state
// Bad parameters are answered with -32602, a failed restore with -32000.
class SystemService : public QObject
{
public:
    static constexpr const char *backupPath = "/media/veltora-server-backup.tar.gz";
    static constexpr const char *restorePath = "/media/veltora-server-settings.tar.gz";

    explicit SystemService(ServerBoxSim *sim);

    void registerMethods(RpcDispatcher *dispatcher);

    // The settings as the archive holds them.
    nlohmann::json settings() const;
    // The archive of settings(): a tar with "settings.json", gzip-compressed.
    QByteArray archive() const;
    // The settings in an archive of archive()'s kind; false (with the reason)
    // for anything else.
    static bool unpack(const QByteArray &archive, nlohmann::json *settings, QString *error);

    // Takes the settings of an archive of archive()'s kind; false (with the
    // reason) for anything else, and the settings stay as they were.
    bool apply(const QByteArray &archive, QString *error);
    // apply() of the archive in the file at path; false (with the reason)
    // also when there is none or it is larger than an archive may be.
    bool applyFile(const QString &path, QString *error);
    // Back to the built-in configuration and the scenario's state.
    void resetToFactory();

    // Scripted backups: "systemBackup" writes only the first bytes of the
    // archive, and the whole of it wholeAfterMs later (-1: never). bytes < 0: off.
    void setBackupCut(qint64 bytes, int wholeAfterMs = -1);
    void clearFaults() { setBackupCut(-1); }

    nlohmann::json removeMediaFile(const nlohmann::json &params);
    nlohmann::json backup();
    nlohmann::json restore();
    nlohmann::json factoryReset(const nlohmann::json &params);

private:
    // The local file of a "/media/<name>" path, empty for any other path.
    QString mediaFile(const std::string &path) const;

    ServerBoxSim *m_sim;
    qint64 m_backupCut = -1;
    int m_wholeAfterMs = -1;
};
