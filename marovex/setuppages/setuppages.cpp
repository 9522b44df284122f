#include "setuppages.h"

#include "backlightwidget.h"
#include "buttonconfigdialog.h"
#include "diagnosiswidget.h"
#include "menumanager.h"
#include "polarwidget.h"
#include "settingsdialog.h"

namespace {

template<typename Page> void registerPage(const char *name)
{
    MenuManager::instance()->registerPage(QString::fromLatin1(name),
                                          [](QWidget *pageStack) { return new Page(pageStack); });
}

} // namespace

void registerSetupPages()
{
    registerPage<SettingsDialog>("networking");
    registerPage<PolarWidget>("polar");
    registerPage<ButtonConfigDialog>("buttons");
    registerPage<BacklightWidget>("backlight");
    registerPage<diagnosisWidget>("diagnosis");
}
