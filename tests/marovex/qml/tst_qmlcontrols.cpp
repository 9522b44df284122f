#include "marovexqmltypes.h"
#include "marovexresources.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QtQuickTest>

// Runs the Qt Quick tests of the QML controls and value texts with the QML
// types and resources the program registers.
class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_qmlcontrols"));
        initMarovexShellResources();
        registerMarovexQmlTypes();
    }
};

QUICK_TEST_MAIN_WITH_SETUP(qmlcontrols, Setup)

#include "tst_qmlcontrols.moc"
