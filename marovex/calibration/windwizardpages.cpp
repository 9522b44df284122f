/*
 * Registers the two wind offset wizards with the menu manager under their page names. Each factory
 * builds a new wizard with the page stack as its parent.
 */
#include "windwizardpages.h"

#include "menumanager.h"
#include "twaoffsetwizard.h"
#include "twsoffsetwizard.h"

void registerWindWizardPages()
{
    MenuManager::instance()->registerPage(QStringLiteral("twawizard"), [](QWidget *pageStack) -> QWidget * {
        return new TWAOffsetWizard(pageStack);
    });
    MenuManager::instance()->registerPage(QStringLiteral("twswizard"), [](QWidget *pageStack) -> QWidget * {
        return new TWSOffsetWizard(pageStack);
    });
}
