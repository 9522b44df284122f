/*
 * Starts Glassel in this order: the start environment, the application with its identity and night
 * style sheet, element types, the command line, then fonts. It then shows a single PadInstrument
 * window and runs the event loop until that window closes.
 */
#include "applicationfonts.h"
#include "displayhelpers.h"
#include "elementfactory.h"
#include "maininstrumentresources.h"
#include "padinstrument.h"
#include "programstart.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFont>
#include <QFontDatabase>

int main(int argc, char *argv[])
{
    ProgramStart::setEnvironment();

    QApplication app(argc, argv);
    ProgramStart::setIdentity(QStringLiteral("Glassel"), QStringLiteral("3.6.0"));
    // The starting sheet; the window later swaps it through setBackground when the background
    // changes.
    app.setStyleSheet(PadInstrument::styleSheet(Night));

    registerElementTypes();
    setDistanceFieldFontEnv();

    // Unknown options end the program with the parser's message.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows one display screen of the boat full-window."));
    parser.addHelpOption();
    const QCommandLineOption muroOption(QStringLiteral("muro"),
                                        QStringLiteral("Start in the e-paper (muro) colour scheme."));
    parser.addOption(muroOption);
    // Also ends the program after printing --help.
    parser.process(app);
    const bool muro = parser.isSet(muroOption);

    initMainInstrumentResources();
    initApplicationFontResources();
    // Needs the resource registration just above, since both fonts are read from the resource
    // files.
    QFontDatabase::addApplicationFont(QStringLiteral(":fonts/DejaVuSans.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":fonts/NimbusSans-Regular.otf"));
    // The family of the .otf file added above.
    QApplication::setFont(QFont(QStringLiteral("Nimbus Sans")));

    PadInstrument window(muro);
    window.show();
    return app.exec();
}
