#pragma once

#include "marovexapplication.h"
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
//     MAROVEX_QUICK_TEST_MAIN(name)
// It runs under Marovex's application object, as the program's QML does.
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

#define MAROVEX_QUICK_TEST_MAIN(name)                                                                                  \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        MarovexApplication app(argc, argv);                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        MarovexQuickTestSetup setup;                                                                                   \
        return quick_test_main_with_setup(argc, argv, #name, QUICK_TEST_SOURCE_DIR, &setup);                           \
    }
