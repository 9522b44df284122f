import QtQuick 2.15
import QtQuick.Controls 2.15
import ".."
import "../utils"
import VtInterpolator 1.0
import MenuManager 1.0

// The frame of a three-dimensional correction table page: the title, the
// surface through the table's points with its full-screen switch, the
// "Calibration Run" button and the page's editor below. The points are
// reloaded when the page is completed and after every edit.
Rectangle {
    id: page
    property string pageTitle: ""
    property string type: "TWA"
    property int titleSize: 22
    property int titleHeight: 28
    property real viewRatio: 0.5
    property bool invertX: false
    // The page "Calibration Run" pushes; empty: no button.
    property string runPage: ""
    property alias link: tableLink
    property alias interpolator: surfaceInterpolator
    property alias plot: surfacePlot
    property alias fullScreen: view.fullScreen
    readonly property var pointList: tableLink.pointList
    // Where the page's editor goes, below the view.
    default property alias editorData: editorArea.data
    // Drawn over the view, below the full-screen switch.
    property alias viewOverlay: overlay.sourceComponent
    signal pointsLoaded(var points)
    // The table holds no points yet (a null answer): pointList is empty, the
    // surface stays as it was drawn.
    signal noPoints()

    color: MXStyle.background

    function makePointList() {
        tableLink.reload()
    }

    function _drawSurface(points) {
        surfaceInterpolator.clear()
        var speedMin = 0, speedMax = type === "TWS" ? 15 : 0
        var angleMin = type === "TWS" ? 90 : 0, angleMax = 180
        for (var i = 0; i < points.length; i++) {
            var p = points[i]
            if (!p || typeof p.x !== "number" || typeof p.y !== "number" || typeof p.z !== "number")
                continue
            surfaceInterpolator.addPoint(Qt.vector3d(p.x, p.y, p.z))
            speedMin = Math.min(speedMin, p.x)
            speedMax = Math.max(speedMax, p.x)
            angleMin = Math.min(angleMin, p.y)
            angleMax = Math.max(angleMax, p.y)
        }
        surfacePlot.sampleXMin = Math.floor(speedMin)
        surfacePlot.sampleXMax = Math.ceil(speedMax)
        surfacePlot.sampleZMin = Math.floor(angleMin)
        surfacePlot.sampleZMax = Math.ceil(angleMax)
        surfaceInterpolator.interpolate()
        console.log("Interpolator type " + surfaceInterpolator.type + " ready: " + surfaceInterpolator.ready)
        surfacePlot.generateSurface(function (speed, angle) { return surfaceInterpolator.getValue(speed, angle) })
    }

    Component.onCompleted: makePointList()

    CorrectionTableLink {
        id: tableLink
        type: page.type
        onPointsLoaded: {
            page._drawSurface(points)
            page.pointsLoaded(points)
        }
        onNoPoints: page.noPoints()
    }

    VtInterpolator {
        id: surfaceInterpolator
        type: page.type === "TWS" ? VtInterpolator.TWSTable : VtInterpolator.TWATable
    }

    Text {
        id: title
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
        height: page.titleHeight
        text: page.pageTitle
        textFormat: Text.PlainText
        color: MXStyle.textColor
        font.pixelSize: page.titleSize
    }

    Rectangle {
        id: view
        objectName: "view"
        property bool fullScreen: false
        x: fullScreen ? 0 : 20
        y: fullScreen ? 0 : 50
        width: fullScreen ? page.width : page.width - 40
        height: fullScreen ? page.height : page.height * page.viewRatio
        z: 1
        color: "lightgrey"
        border.color: MXStyle.textColor

        SurfacePlot3D {
            id: surfacePlot
            objectName: "plot"
            anchors.fill: parent
            anchors.margins: 1
            labelX: "TWS"
            labelY: "Offset"
            labelZ: "TWA"
            labelFormat: "@yLabel Offset at TWS @xLabel and TWA @zLabel"
            dayMode: MXStyle.dayNight
            invertX: page.invertX
        }

        Loader {
            id: overlay
            anchors.fill: parent
        }

        Image {
            objectName: "fullScreenButton"
            width: 40
            height: 40
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            source: view.fullScreen ? "../images/ExitFullScreen.png" : "../images/FullScreen.png"
            MouseArea {
                anchors.fill: parent
                onClicked: view.fullScreen = !view.fullScreen
            }
        }

        VtButton {
            objectName: "runButton"
            width: 150
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 15
            visible: page.runPage !== "" && !view.fullScreen
            text: "Calibration Run"
            onClicked: MenuManager.pushPage(page.runPage)
        }
    }

    Item {
        id: editorArea
        // Below the view as it is out of full screen (which covers it).
        anchors.top: parent.top
        anchors.topMargin: 50 + page.height * page.viewRatio + 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.bottomMargin: 10
        // Nothing to edit before the table was read once.
        enabled: tableLink.loaded
    }
}
