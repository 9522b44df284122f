#pragma once

#include <QString>
#include <QVariant>

class ConfigComboBox2;
class QLabel;
class QWidget;

// Small pieces the element menus share.
namespace MenuParts {

// A label in the menus' font of 20 pixels (bold for the value's name).
QLabel *label(const QString &text, QWidget *parent, bool bold = false);

// A label for names listed one a line (a file name, playlist entries):
// wrapped, from the top left, under that object name.
QLabel *textBlock(const QString &objectName, QWidget *parent);

// A switch for one key with two items, the first current when `firstCurrent`;
// the editor's object name is its key.
ConfigComboBox2 *toggle(const QString &key, const QString &first, const QVariant &firstData,
                        const QString &second, const QVariant &secondData, bool firstCurrent, QWidget *parent);

// A playlist entry as a log line may show it: a camera URL without its user
// name and password.
QString forLog(const QVariant &entry);
// A playlist entry as shown on screen: a password in it as "****".
QString forDisplay(const QString &entry);

// "writeElementConfig" of one key of the element at that address.
void writeElementConfig(int monitorNr, int presetNr, int elementNr, const QString &name, const QVariant &value);

} // namespace MenuParts
