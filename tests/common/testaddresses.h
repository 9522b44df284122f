#pragma once

// The one registry of loopback addresses for tests and benchmarks.
//
// The server box's ports are fixed, so every suite that binds them (or plays a
// peer of them) takes an address of its own from this list, and suites run in
// parallel without meeting. Use the named constants; never write 127.0.x.y in
// a test. Add a row in the block of your area (or open a new block), then build:
// the static_assert below refuses two rows with one address.
//
// A row: X(Name, third octet, fourth octet)  ->  TestAddress::Name == "127.0.x.y"

#include <QHostAddress>
#include <QString>

#include <cstddef>

#define VELTORA_TEST_ADDRESSES(X)                                                  \
    /* live-value channel */                                                       \
    X(SmallDataClient, 0, 2)                                                       \
    X(SmallDataClientOther, 0, 3) /* the box it moves to */                        \
                                                                                   \
    /* discovery and network watch */                                              \
    X(UdpHbBox, 0, 10)                                                             \
    X(UdpHbClient, 0, 11)                                                          \
    X(UdpHbSecondDevice, 0, 12)                                                    \
    X(DiscoveryBox, 0, 13)                                                         \
    X(DiscoveryPeer, 0, 14)                                                        \
    X(DiscoverySecondDevice, 0, 15)                                                \
    X(DiscoveryWholeBox, 0, 16)                                                    \
                                                                                   \
    /* configuration link */                                                       \
    X(ConfigManager, 0, 20)                                                        \
    X(ConfigManagerOther, 0, 21) /* the server it moves to */                      \
    X(ConfigManagerRealtime, 0, 22)                                                \
    X(ConfigLinkService, 0, 29)                                                    \
                                                                                   \
    /* JSON-RPC and definitions */                                                 \
    X(ServerInterface, 0, 30)                                                      \
    X(QtHttpClient, 0, 31)                                                         \
    X(QtHttpClientOther, 0, 32)                                                    \
    X(ServerCalls, 0, 33)                                                          \
    X(HttpService, 0, 35)                                                          \
    X(NobodyJsonRpc, 0, 38) /* nothing listens here */                             \
                                                                                   \
    /* message bus and backlight */                                                \
    X(NanoReader, 0, 40)                                                           \
    X(NanoWriter, 0, 41)                                                           \
    X(BusService, 0, 42)                                                           \
    X(RawDataClient, 0, 43)                                                        \
    X(RawDataQml, 0, 44)                                                           \
    X(BacklightClient, 0, 45)                                                      \
    X(ServerLinkSmokeBox, 0, 46)                                                   \
    X(ServerLinkSmokeClient, 0, 47)                                                \
    X(NanoReaderOther, 0, 48) /* an endpoint the reader is not moved to */         \
                                                                                   \
    /* instrument dashboard and its elements */                                    \
    X(Value, 0, 50)                                                                \
    X(MainInstrumentView, 0, 51)                                                   \
    X(DefaultDashboards, 0, 52)                                                    \
    X(Plot2D, 0, 60)                                                               \
    X(WindProfile, 0, 61)                                                          \
    X(Gauge, 0, 67)                                                                \
    X(BarGauge, 0, 68)                                                             \
    X(SevenSegment, 0, 69)                                                         \
    X(Compass, 0, 74)                                                              \
    X(WindInstrument, 0, 75)                                                       \
    X(Telltale, 0, 76)                                                             \
    X(Picture, 0, 81)                                                              \
    X(Video, 0, 82)                                                                \
    X(AlarmList, 0, 83)                                                            \
    X(MediaService, 0, 84)                                                         \
    X(NobodyVideoEncoder, 0, 85) /* a video encoder that is not there */           \
    X(NobodyMediaHost, 0, 86)    /* a media host that is not there */              \
                                                                                   \
    /* numerics */                                                                 \
    X(WebIpPointReader, 0, 101)                                                    \
    X(NobodyWebIp, 0, 102) /* nothing listens here */                              \
                                                                                   \
    /* Marovex shell (127.0.0.120 - 127.0.0.129) */                                \
    X(PinDialogBox, 0, 120)                                                        \
    X(MarovexBox, 0, 121)                                                          \
    X(MarovexClient, 0, 122) /* the window's discovery */                          \
    X(MarovexDemoBox, 0, 123) /* the demo server */                                \
    X(MarovexOtherBox, 0, 124) /* a server it moves to; nothing listens */         \
    X(MarovexRunBox, 0, 125) /* the executable's simulator */                      \
    X(PageQuestionsBox, 0, 126)                                                    \
    X(PageQuestionsClient, 0, 127) /* the window's discovery */                    \
    X(PageQuestionsOtherBox, 0, 128) /* a second server the window moves to */     \
                                                                                   \
    /* peer-input hardening (127.0.0.130 - 127.0.0.139) */                         \
    X(PeerInputBox, 0, 130)                                                        \
    X(PeerInputWriterServer, 0, 131) /* a server that sends back on 6154 */        \
    X(BusBenchmark, 0, 132)                                                        \
                                                                                   \
    /* HTTP client and server calls (127.0.0.140 - 127.0.0.149) */                 \
    X(HttpPlainServer, 0, 140)                                                     \
    X(BenchHttpBare, 0, 141) /* bare server of the call benchmarks */              \
                                                                                   \
    /* configuration widgets (127.0.0.200 - 127.0.0.209) */                        \
    X(SensorConfigComboBox, 0, 200)                                                \
    X(ValueSelection, 0, 201)                                                      \
                                                                                   \
    /* update services (127.0.0.210 - 127.0.0.219) */                              \
    X(UpdateCheckerClient, 0, 210)                                                 \
    X(UpdateCheckerDevice, 0, 211)                                                 \
    X(UpdateCloud, 0, 212)                                                         \
    X(FtpClientBox, 0, 213)                                                        \
    X(FtpClientCloud, 0, 214)                                                      \
    X(CloudTrust, 0, 215) /* the update cloud and another host, one certificate */ \
    X(FileLoaderBox, 0, 216)                                                       \
    X(FileLoaderOtherHost, 0, 217)                                                 \
    X(BenchUpdateFtp, 0, 218)                                                      \
    X(FtpServiceBox, 0, 219)                                                       \
                                                                                   \
    /* QML server access and controls (127.0.0.150 - 127.0.0.159) */               \
    X(QmlAccessBox, 0, 150)                                                        \
    X(QmlAccessPeer, 0, 151)                                                       \
    X(ValueEditBox, 0, 152)                                                        \
                                                                                   \
    /* server and hardware setup pages (127.0.0.160 - 127.0.0.169) */              \
    X(ServicesPage, 0, 160)                                                        \
    X(PolarPage, 0, 161)                                                           \
    X(ButtonsPage, 0, 162)                                                         \
    X(BacklightPage, 0, 163)                                                       \
                                                                                   \
    /* element menus (127.0.0.170 - 127.0.0.179) */                                \
    X(ElementSettingsSim, 0, 170)                                                  \
    X(PlotMenu, 0, 171)                                                            \
    X(ValueMenu, 0, 172)                                                           \
    X(VideoMenu, 0, 173)                                                           \
    X(PictureMenu, 0, 174)                                                         \
    X(WindMenu, 0, 175)                                                            \
    X(ElementMenuPanel, 0, 176)                                                    \
                                                                                   \
    /* sensor, source, context and alarm pages (127.0.0.180 - 127.0.0.189) */      \
    X(SensorCorrectionRow, 0, 180)                                                 \
    X(SensorPages, 0, 181)                                                         \
    X(SourcePages, 0, 182)                                                         \
    X(ContextPage, 0, 183)                                                         \
    X(AlarmPage, 0, 184)                                                           \
                                                                                   \
    /* menu tree and settings lock (127.0.0.190 - 127.0.0.194) */                  \
    X(MenuTreeBox, 0, 190)                                                         \
    X(SettingsLockBox, 0, 191)                                                     \
                                                                                   \
    /* main dashboard (127.0.0.195 - 127.0.0.199) */                               \
    X(DashboardBox, 0, 195)                                                        \
                                                                                   \
    /* QML element menus (127.0.0.220 - 127.0.0.229) */                            \
    X(QmlElementMenuBox, 0, 220)                                                   \
                                                                                   \
    /* diagnosis, units, display, logging, backup pages (127.0.1.0 - 127.0.1.9) */ \
    X(DiagnosisBox, 1, 2)                                                          \
    X(UnitsDisplayBox, 1, 3)                                                       \
    X(LoggingBackupBox, 1, 4)                                                      \
    X(DiagnosisWestBox, 1, 5)                                                      \
                                                                                   \
    /* wind calibration and its correction tables (127.0.1.10 - 127.0.1.19) */     \
    X(WindPage, 1, 10)                                                             \
    X(WindTables, 1, 11)                                                           \
                                                                                   \
    /* wind offset wizards and the run player (127.0.1.20 - 127.0.1.29) */         \
    X(WindWizards, 1, 20)                                                          \
    X(RunPlayer, 1, 21)                                                            \
                                                                                   \
    /* point tables, heading, linear, load cells (127.0.1.30 - 127.0.1.39) */      \
    X(PointTableBox, 1, 30)                                                        \
    X(HeadingPageBox, 1, 31)                                                       \
    X(LinearPageBox, 1, 32)                                                        \
    X(LoadCellPageBox, 1, 33)                                                      \
                                                                                   \
    /* depth to telltales, inputs and outputs (127.0.1.40 - 127.0.1.49) */         \
    X(DepthPage, 1, 40)                                                            \
    X(GpsPage, 1, 41)                                                              \
    X(LeewayPage, 1, 42)                                                           \
    X(AttitudePage, 1, 43)                                                         \
    X(TelltalePage, 1, 44)                                                         \
    X(IoSetupPages, 1, 45)                                                         \
                                                                                   \
    /* boatspeed calibration (127.0.1.50 - 127.0.1.59) */                          \
    X(BoatspeedPage, 1, 50)                                                        \
    X(BoatspeedRuns, 1, 51)                                                        \
    X(BoatspeedTable, 1, 52)                                                       \
                                                                                   \
    /* display configuration window (127.0.1.60 - 127.0.1.69) */                   \
    X(ConfigWindowBox, 1, 60)                                                      \
    X(BenchConfigWindow, 1, 61)                                                    \
                                                                                   \
    /* display list, tiles and display menu (127.0.1.70 - 127.0.1.79) */           \
    X(DisplayListBox, 1, 70)                                                       \
    X(DisplayMenuBox, 1, 71)                                                       \
                                                                                   \
    /* Glassel, the screen viewer (127.0.1.100 - 127.0.1.109) */                   \
    X(GlasselPagesBox, 1, 100)                                                     \
    X(GlasselBox, 1, 101)                                                          \
    X(GlasselClient, 1, 102) /* the window's discovery */                          \
    X(GlasselSecondServer, 1, 103) /* the second server of two */                  \
    X(GlasselRunBox, 1, 104) /* the executable's simulator */                      \
    X(GlasselRunClient, 1, 105) /* the in-process window of that suite */          \
    X(BenchGlassel, 1, 106)                                                        \
    X(BenchGlasselClient, 1, 107)                                                  \
                                                                                   \
    /* device update page and firmware download (127.0.1.90 - 127.0.1.99) */       \
    X(DeviceUpdateBox, 1, 90)                                                      \
    X(DeviceUpdatePeerA, 1, 91) /* a display beside the box */                     \
    X(DeviceUpdatePeerB, 1, 92) /* a second one */                                 \
    X(DeviceUpdateCloud, 1, 93) /* the update cloud of the download */             \
    X(DeviceUpdateShellBox, 1, 94)                                                 \
    X(DeviceUpdateShellClient, 1, 95) /* the window's discovery */                 \
    X(DeviceUpdateShellPeer, 1, 96)                                                \
    X(DeviceUpdateRunBox, 1, 97) /* the executable's simulator */                  \
    X(DeviceUpdateRunPeer, 1, 98)                                                  \
    X(DeviceUpdateShellOtherBox, 1, 99) /* no box answers there */                 \
                                                                                   \
    /* racing page and the box's start tools (127.0.1.80 - 127.0.1.89) */          \
    X(RacingDialogs, 1, 80)                                                        \
    X(RaceTimerBox, 1, 81)                                                         \
    X(StartLineBox, 1, 82)                                                         \
    X(StartScreenBox, 1, 83)                                                       \
    X(RacingEndToEnd, 1, 84)                                                       \
    X(RacingServiceBox, 1, 85)                                                     \
    X(BenchRacing, 1, 89)                                                          \
                                                                                   \
    /* transfers that never drop silently (127.0.1.150 - 127.0.1.159) */           \
    X(FileLoaderSilentHost, 1, 150) /* accepts and never answers */                \
                                                                                   \
    /* Marovex when its server goes (127.0.1.160 - 127.0.1.169) */                 \
    X(ServerGoneBox, 1, 160)                                                       \
    X(ServerGoneClient, 1, 161) /* the window's discovery */                       \
    X(ServerGoneOtherBox, 1, 162) /* a second server the window moves to */        \
    X(QmlGoneBox, 1, 163) /* with its FTP service */                               \
    X(QmlGoneClient, 1, 164) /* the window's discovery */                          \
    X(QmlGoneOtherBox, 1, 165) /* a second server the window moves to */           \
    X(BusyClientBox, 1, 166) /* a slow box for the QML client's queue */           \
    X(BusyClientClient, 1, 167) /* the window's discovery */                       \
    X(BusyClientOtherBox, 1, 168) /* a second server the window moves to */        \
                                                                                   \
    /* Servaro, its FTP client, the service datagrams (127.0.1.130 - .149) */      \
    X(QFtpBox, 1, 130) /* the simulator's FTP service */                           \
    X(QFtpScripted, 1, 131) /* the suite's own scripted server */                  \
    X(ServiceDatagramBox, 1, 132) /* the simulator's UDP 4021 */                   \
    X(ServaroWindowBox, 1, 133)                                                    \
    X(ServaroWindowClient, 1, 134) /* the window's discovery */                    \
    X(ServaroWindowSecond, 1, 135) /* a second device */                           \
    X(MonitorUpdateBox, 1, 136)                                                    \
    X(MonitorUpdateClient, 1, 137)                                                 \
    X(MonitorUpdatePeerA, 1, 138) /* displays beside the box */                    \
    X(MonitorUpdatePeerB, 1, 139)                                                  \
    X(MonitorUpdatePeerC, 1, 140)                                                  \
    X(Q9WidgetBox, 1, 141)                                                         \
    X(Q9WidgetClient, 1, 142)                                                      \
    X(Q9WidgetPeer, 1, 143) /* the Q9 device */                                    \
    X(ServerWidgetBox, 1, 144)                                                     \
    X(ServerWidgetClient, 1, 145)                                                  \
    X(ServerWidgetQ9, 1, 146) /* the Q9 device, the server */                      \
    X(BenchQFtpPeerA, 1, 147)                                                      \
    X(BenchQFtpPeerB, 1, 148)                                                      \
    X(BenchQFtpPeerC, 1, 149)                                                      \
                                                                                   \
    /* Echovar (127.0.1.120 - 127.0.1.129) */                                      \
    X(EchovarBox, 1, 120) /* window and recording suites, one at a time */         \
    X(EchovarClient, 1, 121) /* their window's discovery */                        \
    X(EchovarOtherBox, 1, 122) /* the server they move to */                       \
    X(EchovarRecorderChild, 1, 123) /* a recorder process of its own */            \
    X(EchovarReplayBox, 1, 124)                                                    \
    X(EchovarReplayClient, 1, 125)                                                 \
    X(EchovarTransferBox, 1, 126)                                                  \
    X(EchovarTransferClient, 1, 127)                                               \
    X(BenchEchovarBox, 1, 128)                                                     \
    X(BenchEchovarClient, 1, 129)                                                  \
                                                                                   \
    /* Curvista (127.0.1.110 - 127.0.1.119) */                                     \
    X(CurvistaClient, 1, 110) /* the window's discovery; no server */              \
    X(CurvistaBox, 1, 111) /* the transfer suite's server box */                   \
    X(CurvistaTransferClient, 1, 112)                                              \
    X(CurvistaOtherBox, 1, 113) /* a server the box's heartbeats move to */        \
    X(BenchCurvista, 1, 114)                                                       \
                                                                                   \
    /* scripts/run and the restart of a program (127.0.16.2 - 127.0.16.9) */       \
    X(RunScriptBox, 16, 2) /* the simulator scripts/run starts in its test */      \
    X(UpdateRestartBox, 16, 3)                                                     \
    X(UpdateRestartClient, 16, 4) /* the window's discovery */                     \
    X(SimCloudStart, 16, 5) /* a simulator whose update cloud cannot start */      \
                                                                                   \
    /* the simulator's boat with one box (127.0.17.0 - 127.0.17.255) */            \
    X(OneBoxBoat, 17, 2) /* the box, its Q9 device */                              \
    X(OneBoxBoatClient, 17, 3) /* the suite's discovery */                         \
    X(OneBoxBoatPanola, 17, 4)                                                     \
    X(OneBoxBoatPanola2, 17, 5)                                                    \
    X(OneBoxBoatMuro, 17, 6)                                                       \
    X(ServaroBoat, 17, 10)                                                         \
    X(ServaroBoatClient, 17, 11) /* the window's discovery */                      \
    X(ServaroBoatPanola, 17, 12)                                                   \
    X(ServaroBoatPanola2, 17, 13)                                                  \
    X(ServaroBoatMuro, 17, 14)                                                     \
    X(DefaultBoatUpdate, 17, 20) /* the box and its update cloud */                \
    X(DefaultBoatUpdatePanola, 17, 21)                                             \
    X(DefaultBoatUpdatePanola2, 17, 22)                                            \
    X(DefaultBoatUpdateMuro, 17, 23)                                               \
    /* the executable's displays (defaultboat.cpp): no test takes them */          \
    X(SimRunPanola, 17, 251)                                                       \
    X(SimRunPanola2, 17, 252)                                                      \
    X(SimRunMuro, 17, 253)                                                         \
                                                                                   \
    /* benchmarks */                                                               \
    X(BenchLiveValues, 0, 100)                                                     \
    X(BenchDashboard, 0, 106)                                                      \
    X(BenchMainDashboard, 0, 107)                                                  \
    X(BenchRawData, 0, 49)

namespace TestAddress {

#define VELTORA_TEST_ADDRESS_TEXT(name, c, d) constexpr char name[] = "127.0." #c "." #d;
VELTORA_TEST_ADDRESSES(VELTORA_TEST_ADDRESS_TEXT)
#undef VELTORA_TEST_ADDRESS_TEXT

inline QHostAddress host(const char *text)
{
    return QHostAddress(QString::fromLatin1(text));
}

namespace Detail {
struct Row
{
    const char *name;
    int third;
    int fourth;
};

#define VELTORA_TEST_ADDRESS_ROW(name, c, d) Row {#name, c, d},
constexpr Row rows[] = {VELTORA_TEST_ADDRESSES(VELTORA_TEST_ADDRESS_ROW)};
#undef VELTORA_TEST_ADDRESS_ROW

constexpr bool validOctets()
{
    for (const Row &row : rows) {
        if (row.third < 0 || row.third > 255 || row.fourth < 2 || row.fourth > 254)
            return false;
    }
    return true;
}

constexpr bool allDistinct()
{
    constexpr std::size_t count = sizeof(rows) / sizeof(rows[0]);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
            if (rows[i].third == rows[j].third && rows[i].fourth == rows[j].fourth)
                return false;
        }
    }
    return true;
}
} // namespace Detail

// 127.0.0.1 is the address scripts/run serves on; tests never take it.
static_assert(Detail::validOctets(), "test addresses lie in 127.0.0-255.2-254");
static_assert(Detail::allDistinct(), "two suites share one test address: give each its own row");

} // namespace TestAddress
