#include "marovexqmltypes.h"
#include "marovexresources.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QtQuickTest>

// Runs the Qt Quick tests of the QML strip chart and line plot with the QML
// types and resources the program registers.
class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_dashboardcharts"));
        initMarovexShellResources();
        registerMarovexQmlTypes();
    }
};

QUICK_TEST_MAIN_WITH_SETUP(dashboardcharts, Setup)

#include "tst_dashboardcharts.moc"
