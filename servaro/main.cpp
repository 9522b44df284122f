/*
 * Sets scaling before the QApplication is built, names the application and runs the main window.
 */
#include "mainwindow.h"
#include "programstart.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    ProgramStart::setScaleEnvironment();
    QApplication app(argc, argv);
    ProgramStart::setOrganisation(QStringLiteral("Servaro"), QStringLiteral("3.6"));

    Mainwindow window;
    window.show();
    return app.exec();
}
