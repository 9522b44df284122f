#pragma once

#include <QString>

class AbstractElement;
class QObject;
class smallDataClient;

// Creates the element for a type name as the server's element settings hold
// it under "Element"; never null, the caller owns the result. On a monochrome
// display, and for names it does not know, the result is a value element.
AbstractElement *createElement(const QString &type, bool monochrome, smallDataClient *client,
                               QObject *parent);

// Registers the painted item types of the QML module "CustomComponents" 1.0.
// Call once at start-up, before any QML is loaded.
void registerElementTypes();
