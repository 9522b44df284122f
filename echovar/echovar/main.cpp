/*
 * Starts the Qt application with its identity set, shows the single Echovar window and connects
 * application quit to the window's aboutToQuit before the event loop runs.
 */
#include "echovar.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Veltora"));
    QApplication::setOrganizationDomain(QStringLiteral("veltora.com"));
    QApplication::setApplicationName(QStringLiteral("Echovar"));
    QApplication::setApplicationVersion(QStringLiteral("3.5"));

    Echovar window;
    QObject::connect(&app, &QApplication::aboutToQuit, &window, &Echovar::aboutToQuit);
    window.show();
    return app.exec();
}
