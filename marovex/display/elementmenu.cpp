#include "elementmenu.h"

#include "picturemenu.h"
#include "plotmenu.h"
#include "valuemenu.h"
#include "videomenu.h"
#include "windmenu.h"

#include <QVBoxLayout>

namespace {

template<typename Menu>
QWidget *build(int monitorNr, int presetNr, int elementNr, const QVariantMap &settings, QWidget *parent,
               ElementMenu *panel)
{
    auto *menu = new Menu(monitorNr, presetNr, elementNr, settings, parent);
    QObject::connect(menu, &Menu::SettingChanged, panel, &ElementMenu::SettingsChanged);
    return menu;
}

} // namespace

ElementMenu::ElementMenu(const QString &elementType, int monitorNr, int presetNr, int elementNr,
                         const QVariantMap &settings, QWidget *parent)
    : QWidget(parent)
{
    using Builder = QWidget *(*)(int, int, int, const QVariantMap &, QWidget *, ElementMenu *);
    // The widget menus of the dispatch order; the other types have no menu here.
    static const QList<QPair<QString, Builder>> table {
        {QStringLiteral("Value"), &build<ValueMenu>},   {QStringLiteral("WindInstrument"), &build<WindMenu>},
        {QStringLiteral("Plot2D"), &build<PlotMenu>},   {QStringLiteral("Video"), &build<VideoMenu>},
        {QStringLiteral("Picture"), &build<PictureMenu>}, {QStringLiteral("SevenSegment"), &build<ValueMenu>},
    };
    QWidget *menu = nullptr;
    for (const auto &entry : table) {
        if (entry.first == elementType) {
            menu = entry.second(monitorNr, presetNr, elementNr, settings, parent, this);
            break;
        }
    }
    if (!menu)
        return;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(menu);
}
