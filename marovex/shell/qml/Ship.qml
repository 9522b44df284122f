import QtLocation 5.15
import QtQuick 2.15
import "utils/chartmath.js" as ChartMath

// The boat on the chart: its picture turned to the heading and, while there is
// wind, a wind barb pointing along the true wind direction. A tap on the boat
// asks the chart to follow it again.
MapQuickItem {
    id: ship

    property real bearing: 0
    signal tapped

    anchorPoint.x: 150
    anchorPoint.y: 150

    sourceItem: Item {
        objectName: "shipMarker"
        width: 300
        height: 300

        Canvas {
            id: barb
            objectName: "windBarb"
            anchors.fill: parent
            property real speed: DataManager.curTWS
            property real direction: DataManager.curTWD
            // The flags drawn last, for tests; null while no barb is drawn.
            property var flags: null

            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                ctx.clearRect(0, 0, width, height)
                flags = ChartMath.barbFlags(speed)
                if (flags === null || isNaN(direction))
                    return
                ctx.translate(width / 2, height / 2)
                ctx.rotate((direction - 90) * Math.PI / 180)
                ctx.lineWidth = 1
                ctx.strokeStyle = "red"
                ctx.beginPath()
                ctx.moveTo(0, 0)
                ctx.lineTo(50, 0)
                for (var i = 0; i < flags.length; ++i) {
                    ctx.moveTo(flags[i].x0, 0)
                    ctx.lineTo(flags[i].x1, flags[i].y1)
                }
                ctx.stroke()
            }
        }
        // Repainted when the boat turns and when the wind it shows changes.
        Connections {
            target: ship
            function onBearingChanged() { barb.requestPaint() }
        }
        Connections {
            target: barb
            function onSpeedChanged() { barb.requestPaint() }
            function onDirectionChanged() { barb.requestPaint() }
        }

        Image {
            anchors.centerIn: parent
            source: "images/ship.png"
            scale: 0.2
            rotation: ship.bearing

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    console.log("Mouse clicked on SHIP")
                    ship.tapped()
                }
            }
        }
    }
}
