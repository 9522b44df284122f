/*
 * Starts the program: prepares the environment, creates the application, registers element types,
 * pages and the QML type, loads resources and fonts, then shows the main window and runs the event
 * loop.
 */
#include "buttonmmlist.h"
#include "devicelist.h"
#include "displayhelpers.h"
#include "displaysetup.h"
#include "elementfactory.h"
#include "globalstate.h"
#include "maininstrumentresources.h"
#include "marovex.h"
#include "marovexapplication.h"
#include "installationpages.h"
#include "marovexdisplayresources.h"
#include "marovexresources.h"
#include "pindialog.h"
#include "programstart.h"
#include "racingpages.h"
#include "sensorpages.h"
#include "setuppages.h"
#include "windwizardpages.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QTimer>

int main(int argc, char *argv[])
{
    // Runs before the application object is created.
    ProgramStart::setEnvironment();

    MarovexApplication app(argc, argv);
    ProgramStart::setIdentity(QStringLiteral("Marovex"), QStringLiteral("3.6.0"));
    // The program always starts with the night sheet.
    app.setStyleSheet(GlobalState::styleSheet(false));

    // Every type and page is registered before the main window is constructed below.
    registerElementTypes();
    registerSensorPages();
    registerInstallationPages();
    registerSetupPages();
    registerWindWizardPages();
    registerRacingPages();
    PINDialog::registerLockPage();
    buttonMMList::registerPage();
    DeviceList::registerPage();
    DisplaySetup::registerQmlType();
    setDistanceFieldFontEnv();

    initMainInstrumentResources();
    initMarovexShellResources();
    initMarovexDisplayResources();
    // The fonts are read from resource paths after the resource initialisers above have run. The
    // application font then uses the loaded family at 18 pixels.
    QFontDatabase::addApplicationFont(QStringLiteral(":fonts/DejaVuSans.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":fonts/NimbusSans-Regular.otf"));
    QFont font(QStringLiteral("Nimbus Sans"));
    font.setPixelSize(18);
    QApplication::setFont(font);

    Marovex window;
    QObject::connect(&app, &QApplication::aboutToQuit, &window, &Marovex::aboutToQuit);
    window.show();

    // The device update starts 200 ms after the event loop runs, and only while the window, the
    // timer's context, still exists.
    if (Marovex::hasUpdateArgument(QApplication::arguments()))
        QTimer::singleShot(200, &window, &Marovex::startDeviceUpdate);

    return app.exec();
}
