#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTextStream>

// settingsdump FILE: every setting of the INI file FILE as QSettings reads
// it, as the programs read their settings: one line per key, in key order,
// a JSON array of the key, the value's type and the value. tst_run.sh
// compares a user's settings before and after scripts/run with it.
// Exit status 1, with a line on stderr, when QSettings cannot read the file.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: settingsdump FILE" << Qt::endl;
        return 2;
    }
    QSettings settings(arguments.at(1), QSettings::IniFormat);
    const QStringList keys = settings.allKeys();
    if (settings.status() != QSettings::NoError) {
        QTextStream(stderr) << "settingsdump: QSettings cannot read " << arguments.at(1) << " (status "
                            << settings.status() << ")" << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    for (const QString &key : keys) {
        const QVariant value = settings.value(key);
        const QJsonArray line {key, QString::fromLatin1(value.typeName()), QJsonValue::fromVariant(value)};
        out << QJsonDocument(line).toJson(QJsonDocument::Compact) << '\n';
    }
    return 0;
}
