import QtLocation 5.15
import QtPositioning 5.15
import QtQuick 2.15
import QtQuick.Window 2.15
import Qt.labs.platform 1.1 as Platform
import Qt.labs.settings 1.0
import "utils/chartmath.js" as ChartMath

// The dashboard's chart: the boat with its track, a one-mile ring, the wind
// barb and the man-overboard mark, over map tiles and a grid, with a scale.
//
// The setting "Map/TileServer" chooses the tiles: empty takes the map
// plug-in's own providers, "off" shows no tiles and asks for none, and an
// address names a tile host serving <zoom>/<x>/<y>.png below it.
// "Map/StartLatitude" and "Map/StartLongitude" centre the chart until the
// first position arrives.
Rectangle {
    id: chart

    property bool trackingMode: true
    property bool first: true
    property real myLatitude: 0.0
    readonly property real resolution: map ? map.resolution : 152.874
    property var track: []
    readonly property Item map: mapLoader.item
    readonly property string tileMode: {
        if (tileServer === "")
            return "osm"
        return tileServer === "off" ? "off" : "custom"
    }
    readonly property string scaleText: ChartMath.scaleText(resolution)

    color: "transparent"
    border.color: "white"
    border.width: 1

    Settings {
        id: mapSettings
        category: "Map"
    }
    readonly property string tileServer: String(mapSettings.value("TileServer", "")).trim()
    readonly property real startLatitude: Number(mapSettings.value("StartLatitude", 54.3233))
    readonly property real startLongitude: Number(mapSettings.value("StartLongitude", 10.1394))

    // A tile host on this machine is a stand-in for testing and needs no
    // notice; tiles from elsewhere keep the copyright their licence asks for.
    function onLoopback(address) {
        var m = /^[a-z]+:\/\/(\[[^\]]*\]|[^\/:]*)/i.exec(address)
        var host = m ? m[1].toLowerCase() : ""
        return host === "localhost" || host === "[::1]" || /^127\./.test(host)
    }

    function cacheFolder() {
        var url = String(Platform.StandardPaths.writableLocation(Platform.StandardPaths.CacheLocation))
        return decodeURIComponent(url.replace(/^file:\/\//, "")) + "/tiles"
    }

    function tileHost() {
        return tileServer.endsWith("/") ? tileServer : tileServer + "/"
    }

    Component {
        id: osmPlugin
        Plugin {
            name: "osm"
            PluginParameter { name: "osm.useragent"; value: "Veltora Marovex" }
            PluginParameter { name: "osm.mapping.cache.directory"; value: chart.cacheFolder() }
        }
    }
    Component {
        id: customPlugin
        Plugin {
            name: "osm"
            PluginParameter { name: "osm.useragent"; value: "Veltora Marovex" }
            PluginParameter { name: "osm.mapping.custom.host"; value: chart.tileHost() }
            PluginParameter { name: "osm.mapping.providersrepository.disabled"; value: true }
            PluginParameter { name: "osm.mapping.cache.directory"; value: chart.cacheFolder() }
        }
    }
    Component {
        id: offPlugin
        Plugin { name: "itemsoverlay" }
    }

    function updateScale() {
        if (!map)
            return
        myLatitude = map.center.latitude
        map.resolution = ChartMath.mapResolution(myLatitude, map.zoomLevel)
    }

    function updatePosition() {
        if (!map || !visible)
            return
        var latitude = DataManager.curLatitude
        var longitude = DataManager.curLongitude
        if (!ChartMath.validPosition(latitude, longitude))
            return
        if (first || trackingMode) {
            map.center = QtPositioning.coordinate(latitude, longitude)
            first = false
        }
        track = ChartMath.trackAdd(track, { latitude: latitude, longitude: longitude }, 1000)
    }

    Connections {
        target: DataManager
        function onUpdateData() { chart.updatePosition() }
    }

    Loader {
        id: mapLoader
        anchors.fill: parent
        anchors.margins: 1
        // The map takes its window's signals when its plug-in is ready: it is
        // made once the chart stands in a window.
        active: chart.Window.window !== null
        sourceComponent: Map {
            id: map
            objectName: "map"
            property real resolution: 152.874

            plugin: {
                var component = chart.tileMode === "off" ? offPlugin
                              : chart.tileMode === "custom" ? customPlugin : osmPlugin
                return component.createObject(chart)
            }
            zoomLevel: 12
            // White paper where no tile shows (none asked for, or still on
            // its way); the grid's lines lie over it.
            color: "white"
            center: QtPositioning.coordinate(chart.startLatitude, chart.startLongitude)
            copyrightsVisible: chart.tileMode === "osm"
                               || (chart.tileMode === "custom" && !chart.onLoopback(chart.tileServer))
            gesture.acceptedGestures: MapGestureArea.PanGesture | MapGestureArea.FlickGesture
                                      | MapGestureArea.PinchGesture | MapGestureArea.RotationGesture
            gesture.flickDeceleration: 3000
            // Moving the chart by hand stops following the boat; a tap on
            // the boat follows it again.
            gesture.onPanStarted: chart.trackingMode = false

            onZoomLevelChanged: chart.updateScale()
            onCenterChanged: chart.updateScale()
            // A tile host of our own is the plug-in's custom map type.
            function chooseMapType() {
                if (chart.tileMode !== "custom")
                    return
                for (var i = 0; i < supportedMapTypes.length; ++i) {
                    if (supportedMapTypes[i].style === MapType.CustomMap)
                        activeMapType = supportedMapTypes[i]
                }
            }
            onSupportedMapTypesChanged: chooseMapType()
            Component.onCompleted: chooseMapType()

            // Lines only: the tiles show through.
            Image {
                anchors.fill: parent
                source: "images/gridPart.png"
                fillMode: Image.Tile
            }

            MapPolyline {
                objectName: "track"
                line.width: 3
                line.color: "blue"
                path: chart.track
            }
            MapCircle {
                objectName: "mileRing"
                center: QtPositioning.coordinate(DataManager.curLatitude, DataManager.curLongitude)
                radius: 1852
                color: "transparent"
                border.width: 1
                border.color: "grey"
            }
            MapCircle {
                objectName: "mobMark"
                visible: DataManager.manOverboard
                center: QtPositioning.coordinate(DataManager.curMobLat, DataManager.curMobLon)
                radius: ChartMath.mobRadius(map.resolution)
                color: "yellow"
                border.width: 2
                border.color: "red"
            }
            Ship {
                objectName: "ship"
                coordinate: QtPositioning.coordinate(DataManager.curLatitude, DataManager.curLongitude)
                bearing: isNaN(DataManager.curHeading) ? 0 : DataManager.curHeading
                onTapped: chart.trackingMode = true
            }

            MouseArea {
                anchors.fill: parent
                propagateComposedEvents: true
                onPressed: mouse.accepted = false
            }
        }
        onLoaded: chart.updateScale()
    }

    Rectangle {
        objectName: "scaleBar"
        width: 100
        height: 3
        color: "blue"
        anchors.right: parent.right
        anchors.rightMargin: 70
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
    }
    Text {
        objectName: "scaleText"
        text: chart.scaleText
        color: "black"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
    }
}
