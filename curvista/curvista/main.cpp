/*
 * Sets the application's identity and screen scaling, then shows the main window and runs the
 * event loop until the application quits.
 */
#include "curvista.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Qt reads this variable only while the application object is built, so it must be set before
    // that.
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Veltora"));
    QApplication::setOrganizationDomain(QStringLiteral("veltora.com"));
    QApplication::setApplicationName(QStringLiteral("Curvista"));
    QApplication::setApplicationVersion(QStringLiteral("3.4"));

    Curvista window;
    window.show();
    return app.exec();
}
