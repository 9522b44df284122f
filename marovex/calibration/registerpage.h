#pragma once

#include "menumanager.h"

#include <QString>

class QWidget;

// Enters a page class in the menu manager's page table under its name; the
// page is made on the page stack when the menu first opens it.
template<typename Page>
void registerPage(const char *name)
{
    MenuManager::instance()->registerPage(QString::fromLatin1(name),
                                          [](QWidget *pageStack) -> QWidget * { return new Page(pageStack); });
}
