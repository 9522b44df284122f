/*
 * Binds five setup page types to the names that registerPage enters them under, one call each, so
 * menus can open them by name.
 */
#include "setuppages.h"

#include "backlightwidget.h"
#include "buttonconfigdialog.h"
#include "diagnosiswidget.h"
#include "polarwidget.h"
#include "registerpage.h"
#include "settingsdialog.h"

void registerSetupPages()
{
    registerPage<SettingsDialog>("networking");
    registerPage<PolarWidget>("polar");
    registerPage<ButtonConfigDialog>("buttons");
    registerPage<BacklightWidget>("backlight");
    registerPage<diagnosisWidget>("diagnosis");
}
