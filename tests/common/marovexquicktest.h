#pragma once

#include "marovexqmltypes.h"
#include "marovexresources.h"

#include <QCoreApplication>
#include <QObject>
#include <QStandardPaths>

// Set-up of a Qt Quick test of Marovex's QML: the QML types and resources the
// program registers, and settings kept apart from a user's. The settings carry
// the test executable's name, so each suite has its own.
//
// A suite lists this header among its sources, so that its meta-object is built:
//     QUICK_TEST_MAIN_WITH_SETUP(name, MarovexQuickTestSetup)
class MarovexQuickTestSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
        initMarovexShellResources();
        registerMarovexQmlTypes();
    }
};
