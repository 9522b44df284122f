/*
 * Registers the shared font resource once per process and keeps one user font loaded, replacing it
 * only when different bytes arrive.
 */
#include "applicationfonts.h"

#include <QDebug>
#include <QFontDatabase>
#include <QStringList>

#include <mutex>

void initApplicationFontResources()
{
    static std::once_flag once;
    // call_once lets every program start call this without adding the resource twice.
    std::call_once(once, [] { Q_INIT_RESOURCE(qtwidgets_fonts); });
}

namespace {

struct CurrentUserFont
{
    QByteArray bytes;
    int id = -1;
    QString family;
};

CurrentUserFont &current()
{
    static CurrentUserFont font;
    return font;
}

} // namespace

namespace UserFont {

QString apply(const QByteArray &data)
{
    CurrentUserFont &font = current();
    if (font.id >= 0 && data == font.bytes)
        return font.family;

    const int id = QFontDatabase::addApplicationFontFromData(data);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        if (id >= 0)
            QFontDatabase::removeApplicationFont(id);
        qWarning() << "Error while loading user font";
        return QString();
    }
    // The old font is removed only after the new one has proved usable, so a failed load above
    // leaves it in place.
    if (font.id >= 0)
        QFontDatabase::removeApplicationFont(font.id);
    font = CurrentUserFont {data, id, families.first()};
    return font.family;
}

int currentId()
{
    return current().id;
}

} // namespace UserFont
