#pragma once

// Every network test binds the fixed ports on a loopback address of its own,
// so that tests can run in parallel. One block of addresses per area; take the
// next free one when adding a test.
//
//   127.0.0.2  - 127.0.0.9    live-value channel
//   127.0.0.10 - 127.0.0.19   discovery and network watch
//       .10 box, .11 client, .12 second device (tst_udphbclient);
//       .13 box, .14 peer, .15 second device, .16 whole box (tst_discoveryservice)
//   127.0.0.20 - 127.0.0.29   configuration link
//       .20, .21  tst_configmanager (.21: the server it moves to)
//       .22       tst_configmanager_realtime
//       .29       tst_configlinkservice (the simulator's side)
//   127.0.0.30 - 127.0.0.39   JSON-RPC and definitions
//       .30 tst_serverinterface, .31/.32 tst_qthttpclient, .33 tst_servercalls,
//       .35 tst_httpservice, .38 left empty (a server that is not there)
//   127.0.0.40 - 127.0.0.49   message bus and backlight
//       .40 tst_nanoreader, .41 tst_nanowriter, .42 tst_busservice,
//       .43 tst_rawdataclient, .44 tst_rawdataqml, .45 tst_backlightclient,
//       .46 tst_serverlinksmoke, .49 bench_rawdata
//   127.0.0.50 - 127.0.0.59   instrument dashboard
//       .50 tst_value, .51 tst_maininstrumentview, .52 tst_defaultdashboards
//   127.0.0.60 - 127.0.0.89   instrument elements
//       .60 tst_plot2d, .61 tst_windprofile
//       .67 tst_gauge, .68 tst_bargauge, .69 tst_sevensegment (.70-.73 free)
//       .74 tst_compass, .75 tst_windinstrument, .76 tst_telltale
//       .81 tst_picture, .82 tst_video, .83 tst_alarmlist,
//       .84 tst_mediaservice (the simulator's media folder),
//       .85 and .86 left empty (a video encoder and a media host that are not there)
//   127.0.0.90 - 127.0.0.99   simulator's own tests
//   127.0.0.100               bench_livevalues
//   127.0.0.101 - 127.0.0.104 numerics
//       .101 tst_webippointreader, .102 left empty (a server that is not there)
//   127.0.0.105 -             benchmarks and later subsystems
//       .106 bench_dashboard, .110 bench_jsonrpc
