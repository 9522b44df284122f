/*
 * Shared builders for the element menus: labels in a 20-pixel font, two-item switches, and text
 * forms of playlist entries that hide credentials. It also holds the server call that writes one
 * key of one element. Each widget returned is created with the given parent.
 */
#include "menuparts.h"

#include "configcombobox2.h"
#include "mediaentries.h"
#include "serverinterface.h"

#include <QLabel>
#include <QUrl>

namespace MenuParts {

QLabel *label(const QString &text, QWidget *parent, bool bold)
{
    auto *label = new QLabel(text, parent);
    // Plain text, so an entry or name that contains markup shows exactly as typed.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(20);
    // 75 and 50 are Qt's Bold and Normal weights.
    font.setWeight(bold ? 75 : 50);
    label->setFont(font);
    return label;
}

QString forLog(const QVariant &entry)
{
    return mediaEntryForLog(entry.toString());
}

QString forDisplay(const QString &entry)
{
    QUrl url(entry);
    // Nothing of what may be a user's: "user:pw@host" reads as a URL of the
    // scheme "user" without user info.
    if (!url.isValid() || (url.userInfo().isEmpty() && entry.contains(QLatin1Char('@'))))
        return forLog(entry);
    // A URL without a password, such as a plain file name, is shown unchanged.
    if (url.password().isEmpty())
        return entry;
    url.setPassword(QStringLiteral("****"));
    return url.toString();
}

QLabel *textBlock(const QString &objectName, QWidget *parent)
{
    auto *block = label(QString(), parent);
    block->setObjectName(objectName);
    block->setWordWrap(true);
    block->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return block;
}

ConfigComboBox2 *toggle(const QString &key, const QString &first, const QVariant &firstData,
                        const QString &second, const QVariant &secondData, bool firstCurrent, QWidget *parent)
{
    auto *box = new ConfigComboBox2(key, parent);
    box->setObjectName(key);
    box->addItem(first, firstData);
    box->addItem(second, secondData);
    // Set after both items exist, so the index always names one of them.
    box->setCurrentIndex(firstCurrent ? 0 : 1);
    return box;
}

void writeElementConfig(int monitorNr, int presetNr, int elementNr, const QString &name, const QVariant &value)
{
    // The full address travels with every call, so each write changes one key of one element.
    ServerInterface::callServer("writeElementConfig", {{QStringLiteral("monitorNr"), monitorNr},
                                                       {QStringLiteral("presetNr"), presetNr},
                                                       {QStringLiteral("elementNr"), elementNr},
                                                       {QStringLiteral("name"), name},
                                                       {QStringLiteral("value"), value}});
}

} // namespace MenuParts
