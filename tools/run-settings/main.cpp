#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

// run-settings FILE GROUP KEY VALUE [GROUP KEY VALUE...]
// run-settings --check FILE
//
// Sets GROUP/KEY to VALUE in the INI file FILE for each triple, through
// QSettings itself: the file is read and written as the programs read and
// write their settings, so every other setting in it reads back as before
// (a quoted value over several lines, a line continued by a backslash).
// scripts/run writes the run's ports and hosts with it.
//
// A file it must not write is left as it is, and one line on stderr says
// why: a symbolic link (it names a file kept elsewhere, whose settings are
// not the run's to change), an unreadable file (its mode lets nobody read
// it), a read-only file (made so on purpose; root, whom the permission bits
// do not stop, leaves both of these too), and a file that QSettings cannot
// read whole (writing it would drop what QSettings could not read). So does
// a file whose folder cannot be made or written.
// With --check it only says whether FILE would be written, and writes
// nothing: scripts/run checks every file of a run before it writes any.
// Exit status 0 when the keys are written (or would be), 1 when not, 2 for
// wrong arguments.
namespace {

int notWritten(const QString &why)
{
    QTextStream(stderr) << "run-settings: " << why << Qt::endl;
    return 1;
}

// Why a file could not be written where its folder is to blame, or empty.
QString folderFault(const QFileInfo &file)
{
    QFileInfo folder(file.absolutePath());
    while (!folder.exists() && !folder.isRoot() && !folder.isSymLink())
        folder.setFile(folder.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("%1 is not a folder").arg(folder.filePath());
    if (!folder.isWritable())
        return QStringLiteral("the folder %1 cannot be written").arg(folder.filePath());
    return {};
}

// Why FILE must be left as it is, or empty when it may be written. settings
// is FILE: every group of it is read here, so that a fault anywhere in the
// file is known before writing.
QString refusal(const QString &path, QSettings &settings)
{
    const QFileInfo file(path);
    const QString leftAlone = QStringLiteral("its settings are left as they are");
    if (file.isSymLink())
        return QStringLiteral("%1 is a symbolic link (to %2): %3").arg(path, file.symLinkTarget(), leftAlone);
    const QFile::Permissions readBits = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    if (file.exists() && (!file.isReadable() || !(file.permissions() & readBits)))
        return QStringLiteral("%1 is unreadable: %2").arg(path, leftAlone);
    const QFile::Permissions writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (file.exists() && (!file.isWritable() || !(file.permissions() & writeBits)))
        return QStringLiteral("%1 is read-only: %2").arg(path, leftAlone);

    // QSettings reads a group when it is first asked for it.
    settings.allKeys();
    if (settings.status() == QSettings::AccessError)
        return QStringLiteral("%1 cannot be read: %2").arg(path, leftAlone);
    if (settings.status() == QSettings::FormatError)
        return QStringLiteral("%1 holds lines that QSettings cannot read, which writing it would drop: %2")
            .arg(path, leftAlone);
    const QString fault = folderFault(file);
    if (!fault.isEmpty())
        return QStringLiteral("%1 cannot be written: %2").arg(path, fault);
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool checkOnly = arguments.value(0) == QLatin1String("--check");
    const bool wellFormed =
        checkOnly ? arguments.size() == 2 : arguments.size() >= 4 && (arguments.size() - 1) % 3 == 0;
    if (!wellFormed) {
        QTextStream(stderr) << "usage: run-settings FILE GROUP KEY VALUE [GROUP KEY VALUE...]\n"
                               "       run-settings --check FILE"
                            << Qt::endl;
        return 2;
    }
    const QString path = arguments.at(checkOnly ? 1 : 0);
    QSettings settings(path, QSettings::IniFormat);
    const QString why = refusal(path, settings);
    if (!why.isEmpty())
        return notWritten(why);
    if (checkOnly)
        return 0;

    for (int i = 1; i < arguments.size(); i += 3)
        settings.setValue(arguments.at(i) + QLatin1Char('/') + arguments.at(i + 1), arguments.at(i + 2));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return notWritten(QStringLiteral("%1 could not be written").arg(path));
    return 0;
}
