#pragma once

#include <QString>
#include <QVariantMap>

class QQuickWidget;

// Opens a sensor's point table page (a QML document below "calibration/"):
// makes it with the menu manager, sets the root properties, has it read its
// table once and pushes it under its path, which replaces the calling page.
// Nothing happens for a sensor id below 1. Returns the pushed page or null.
QQuickWidget *openPointTablePage(const QString &path, const QVariantMap &properties);
