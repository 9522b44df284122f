/*
 * Starts the simulated server box from the command line: it parses and checks the options, builds
 * the ServerBoxSim options, loads an optional scenario and run file, then starts the services.
 * After start it switches live motion, applies a discovery scenario, adds device peers and sets
 * the bus publish interval. It then starts the run, prints a summary of what is served and enters
 * the event loop. Bad arguments exit with 2, a failed start or device peer with 1.
 */
#include "boatstate.h"
#include "devicepeer.h"
#include "discoveryservice.h"
#include "busservice.h"
#include "defaultboat.h"
#include "runplayer.h"
#include "serverboxsim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

// Joins addresses with ", ", for the --device-peer help text and for the hint printed when the
// boat's displays cannot be placed.
QString addressList(const QVector<QHostAddress> &addresses)
{
    QStringList texts;
    for (const QHostAddress &address : addresses)
        texts << address.toString();
    return texts.join(QLatin1String(", "));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("serverbox-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated server box of the instrument network."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption addressOption(QStringLiteral("address"),
                                           QStringLiteral("Address to serve on (default 127.0.0.1)."),
                                           QStringLiteral("ip"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption scenarioOption(QStringLiteral("scenario"),
                                            QStringLiteral("Boat scenario JSON file (default: built in)."),
                                            QStringLiteral("file"));
    const QCommandLineOption liveOption(QStringLiteral("live"),
                                        QStringLiteral("Move the values like a boat sailing."));
    parser.addOptions({addressOption, scenarioOption, liveOption});
    const QCommandLineOption discoveryOption(
        QStringLiteral("discovery"),
        QStringLiteral("Devices on the network: %1; q9 takes q9:MODEL:PORT1:PORT2. Default: the box is "
                       "the boat's Q9 device, beside its three displays (see --device-peer).")
            .arg(DiscoveryService::scenarioNames().join(QLatin1String(", "))),
        QStringLiteral("scenario"));
    parser.addOption(discoveryOption);
    const QCommandLineOption rawIntervalOption(
        QStringLiteral("raw-interval"),
        QStringLiteral("Publish every raw value on the message bus every <ms> milliseconds "
                       "(default 250 when live, else off)."),
        QStringLiteral("ms"));
    parser.addOption(rawIntervalOption);
    const QCommandLineOption httpPortOption(
        QStringLiteral("http-port"),
        QStringLiteral("Serve HTTP (\"/api/\", \"/media/\") on this port (default 80, the box's own; "
                       "an ordinary user takes one above 1023 and sets the programs' "
                       "Network/HttpPort to it)."),
        QStringLiteral("port"), QStringLiteral("80"));
    parser.addOption(httpPortOption);
    const QCommandLineOption ftpPortOption(QStringLiteral("ftp-port"),
                                           QStringLiteral("Serve FTP on this port (default 21, the box's own; an "
                                                          "ordinary user takes one above 1023 and sets the "
                                                          "programs' Network/FtpPort to it)."),
                                           QStringLiteral("port"), QStringLiteral("21"));
    parser.addOption(ftpPortOption);
    const QCommandLineOption runOption(QStringLiteral("run"),
                                       QStringLiteral("Sail the run of a run file (see tools/serverbox-sim/runs)."),
                                       QStringLiteral("file"));
    const QCommandLineOption speedOption(QStringLiteral("speed"),
                                         QStringLiteral("Play the run this many times faster (default 1)."),
                                         QStringLiteral("factor"), QStringLiteral("1"));
    const QCommandLineOption loopOption(QStringLiteral("loop"), QStringLiteral("Start the run over at its end."));
    parser.addOptions({runOption, speedOption, loopOption});
    const QCommandLineOption peerOption(
        QStringLiteral("device-peer"),
        QStringLiteral("A device beside the box on an address of its own, with its own FTP service on the FTP "
                       "port: TYPE@ADDRESS, TYPE one of PANOLA, PANOLA2, MURO, Q9, TILO (may be repeated). "
                       "Without it and without --discovery, a box on a loopback address has the boat's "
                       "PANOLA, PANOLA2 and MURO on %1.")
            .arg(addressList(DefaultBoat::displayAddresses())),
        QStringLiteral("type@address"));
    parser.addOption(peerOption);
    const QCommandLineOption cloudPortOption(
        QStringLiteral("cloud-port"),
        QStringLiteral("Serve the update cloud (HTTPS: \"/services/versions\", \"/firmware/<archive>\", the "
                       "release notes) on this port of the address, with --cloud-certificate and --cloud-key; the "
                       "programs' Update/cloudHost and Update/releaseNotesHost name ADDRESS:PORT and their "
                       "Update/cloudCertificate the certificate."),
        QStringLiteral("port"));
    const QCommandLineOption cloudCertificateOption(QStringLiteral("cloud-certificate"),
                                                    QStringLiteral("The update cloud's certificate (PEM)."),
                                                    QStringLiteral("file"));
    const QCommandLineOption cloudKeyOption(QStringLiteral("cloud-key"),
                                            QStringLiteral("The update cloud's private key (PEM, RSA)."),
                                            QStringLiteral("file"));
    parser.addOptions({cloudPortOption, cloudCertificateOption, cloudKeyOption});
    // Handles --help, --version and unknown options itself and exits there, before any checks
    // below.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);

    // An address string that does not parse gives a null address and exit code 2.
    const QHostAddress address(parser.value(addressOption));
    if (address.isNull()) {
        err << "serverbox-sim: not an IP address: " << parser.value(addressOption) << Qt::endl;
        return 2;
    }

    bool portOk = false;
    // Ports must parse as whole numbers from 1 to 65535, so the quint16 casts below lose nothing;
    // 0 is refused.
    const uint httpPort = parser.value(httpPortOption).toUInt(&portOk);
    if (!portOk || httpPort < 1 || httpPort > 65535) {
        err << "serverbox-sim: not a port: " << parser.value(httpPortOption) << Qt::endl;
        return 2;
    }
    const uint ftpPort = parser.value(ftpPortOption).toUInt(&portOk);
    if (!portOk || ftpPort < 1 || ftpPort > 65535) {
        err << "serverbox-sim: not a port: " << parser.value(ftpPortOption) << Qt::endl;
        return 2;
    }
    // Stays 0 without --cloud-port. A certificate and key are demanded only when a cloud port is
    // given.
    uint cloudPort = 0;
    if (parser.isSet(cloudPortOption)) {
        cloudPort = parser.value(cloudPortOption).toUInt(&portOk);
        if (!portOk || cloudPort < 1 || cloudPort > 65535) {
            err << "serverbox-sim: not a port: " << parser.value(cloudPortOption) << Qt::endl;
            return 2;
        }
        if (!parser.isSet(cloudCertificateOption) || !parser.isSet(cloudKeyOption)) {
            err << "serverbox-sim: the update cloud needs --cloud-certificate and --cloud-key" << Qt::endl;
            return 2;
        }
    }
    ServerBoxSim::Options options
        = DefaultBoat::options(quint16(httpPort), quint16(ftpPort), quint16(cloudPort),
                               parser.value(cloudCertificateOption), parser.value(cloudKeyOption));
    // A boat with one box: the box is its Q9 device, unless a discovery
    // scenario says what the box announces.
    options.q9 = !parser.isSet(discoveryOption);

    ServerBoxSim sim;
    // The scenario is loaded into the boat before start, so the services start on it.
    if (parser.isSet(scenarioOption)) {
        QString error;
        if (!sim.boat()->loadScenarioFile(parser.value(scenarioOption), &error)) {
            err << "serverbox-sim: " << error << Qt::endl;
            return 2;
        }
    }
    bool speedOk = false;
    // The speed is checked even without --run. The negated comparison also refuses a NaN, which
    // the plain range checks would let through.
    const double speed = parser.value(speedOption).toDouble(&speedOk);
    if (!speedOk || !(speed > 0) || speed > 1000) {
        err << "serverbox-sim: not a speed (above 0, at most 1000): " << parser.value(speedOption) << Qt::endl;
        return 2;
    }
    if (parser.isSet(runOption)) {
        QString error;
        // A run file that fails to load stops the program before anything is served.
        if (!sim.runPlayer()->loadFile(parser.value(runOption), &error)) {
            err << "serverbox-sim: " << error << Qt::endl;
            return 2;
        }
    }
    // Start failures are listed line by line from sim.errors().
    if (!sim.start(address, options)) {
        for (const QString &line : sim.errors())
            err << "serverbox-sim: " << line << Qt::endl;
        return 1;
    }
    // A cloud that failed to start is reported but does not stop the box.
    if (!sim.cloudError().isEmpty())
        err << "serverbox-sim: no update cloud: " << sim.cloudError() << "; the box runs without it" << Qt::endl;
    sim.setLive(parser.isSet(liveOption));
    // Applied after start. An unknown scenario name ends the program with 2 even though the
    // services are already up.
    if (parser.isSet(discoveryOption) && !sim.discovery()->applyScenario(parser.value(discoveryOption))) {
        err << "serverbox-sim: unknown discovery scenario: " << parser.value(discoveryOption) << Qt::endl;
        return 2;
    }
    const QStringList peerTypes {QStringLiteral("PANOLA"), QStringLiteral("PANOLA2"), QStringLiteral("MURO"),
                                 QStringLiteral("Q9"), QStringLiteral("TILO")};
    QVector<DevicePeerSettings> peers;
    for (const QString &value : parser.values(peerOption)) {
        // Splits at the first '@': the type before it, upper-cased, and the address after it.
        // Without '@' the address is empty, so null, and the value is refused. A peer may not
        // share the box's own address.
        const QString type = value.section(QLatin1Char('@'), 0, 0).toUpper();
        const QHostAddress peerAddress(value.section(QLatin1Char('@'), 1));
        if (!peerTypes.contains(type) || peerAddress.isNull() || peerAddress == address) {
            err << "serverbox-sim: not a device peer (TYPE@ADDRESS of its own): " << value << Qt::endl;
            return 2;
        }
        // The ordinal counts all peers given so far, not per type. For example, "panola@A" then
        // "muro@B" gives PANOLA-0001 and MURO-0002.
        const QString serial
            = QStringLiteral("%1-%2").arg(type).arg(peers.size() + 1, 4, 10, QLatin1Char('0'));
        peers.append(DefaultBoat::followingCloud(DevicePeer::typical(type, serial, peerAddress, options.ftpPort)));
    }
    // The boat's own displays, on addresses no test takes, when nothing
    // else is asked for and the box is on this machine's loopback.
    const QVector<QHostAddress> displayAddresses = DefaultBoat::displayAddresses();
    // The default displays come only when neither --device-peer nor --discovery is given, the box
    // is on loopback, and the box is not itself on one of the display addresses.
    const bool boatDisplays = !parser.isSet(peerOption) && !parser.isSet(discoveryOption)
                              && address.isLoopback() && !displayAddresses.contains(address);
    // Replaces the list, which is empty here since no --device-peer was given.
    if (boatDisplays)
        peers = DefaultBoat::displays(displayAddresses, options.ftpPort);
    // The first peer that cannot be added ends the program with 1. For the default displays a hint
    // tells how to place them elsewhere.
    for (const DevicePeerSettings &peer : qAsConst(peers)) {
        if (!sim.addDevicePeer(peer)) {
            for (const QString &line : sim.errors())
                err << "serverbox-sim: " << line << Qt::endl;
            if (boatDisplays)
                err << "serverbox-sim: the boat's displays take " << addressList(displayAddresses)
                    << "; name the devices with --device-peer to place them elsewhere" << Qt::endl;
            return 1;
        }
    }
    // An explicit --raw-interval wins; text that is not a number gives 0. Otherwise 250 ms when
    // live and 0 when still.
    sim.bus()->setPublishInterval(parser.isSet(rawIntervalOption) ? parser.value(rawIntervalOption).toInt()
                                  : sim.isLive()                  ? 250
                                                                  : 0);

    if (sim.runPlayer()->isLoaded()) {
        sim.runPlayer()->setLoop(parser.isSet(loopOption));
        // The end-of-run message is connected only without --loop; it captures out by reference,
        // which lives until exec returns.
        if (!parser.isSet(loopOption))
            QObject::connect(sim.runPlayer(), &RunPlayer::finished, &app,
                             [&out] { out << "serverbox-sim: the run is over" << Qt::endl; });
        sim.runPlayer()->play(speed);
    }

    out << "serverbox-sim serving on " << address.toString()
        << (sim.runPlayer()->isLoaded() ? QStringLiteral(" (sailing %1)").arg(parser.value(runOption))
            : sim.isLive()              ? QStringLiteral(" (live)")
                                        : QStringLiteral(" (still)"))
        << Qt::endl;
    for (const QString &line : sim.describe())
        out << "  " << line << Qt::endl;
    // Printed only when the box acts as a Q9 device.
    if (const DevicePeer *q9 = sim.boxQ9())
        out << "  the box's Q9     " << q9->serial() << " on " << address.toString() << Qt::endl;
    for (const DevicePeer *peer : sim.devicePeers())
        out << "  device peer      " << peer->settings().type << ' ' << peer->serial() << " on "
            << peer->settings().address.toString() << " (FTP port " << peer->settings().ftpPort << ")" << Qt::endl;
    return app.exec();
}
