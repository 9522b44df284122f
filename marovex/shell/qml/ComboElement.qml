import QtQuick 2.15
import "utils/chartmath.js" as ChartMath

// The dashboard's compass: the card with heading labels and ticks, the boat,
// the heel with its horizon, the spread of the true wind direction and its
// current pointer. "ShipUp" turns the card under a fixed boat; "NorthUp"
// keeps north up and turns the boat.
Item {
    id: combo

    property real myHeading: DataManager.curHeading
    property real myHeel: DataManager.curHeel
    property real myCurTWD: DataManager.curTWD
    property real myCurTWDMax: DataManager.curTWDMax
    property real myCurTWDMin: DataManager.curTWDMin
    property string shipOrientation: "ShipUp"
    readonly property real dsWidth: 360
    readonly property real dsHeight: 365
    readonly property alias canvas: canvas

    function repaintOnNumber(v) {
        if (!isNaN(v))
            canvas.requestPaint()
    }
    onMyHeadingChanged: repaintOnNumber(myHeading)
    onMyHeelChanged: repaintOnNumber(myHeel)
    onMyCurTWDChanged: repaintOnNumber(myCurTWD)
    onShipOrientationChanged: canvas.requestPaint()
    Connections {
        target: MXStyle
        function onDayNightChanged() { canvas.requestPaint() }
    }

    Canvas {
        id: canvas
        anchors.fill: parent

        onPaint: {
            var ctx = getContext("2d")
            var day = MXStyle.dayNight
            var scale = Math.min(width / combo.dsWidth, height / combo.dsHeight)
            ctx.reset()
            ctx.clearRect(0, 0, width, height)
            if (!(scale > 0))
                return
            var ox = width / 2 / scale
            var oy = (height / 2 + 10) / scale
            var northUp = combo.shipOrientation === "NorthUp"
            var h = northUp || isNaN(combo.myHeading) ? 0 : combo.myHeading
            var textColor = String(MXStyle.textColor)
            function frame() {
                ctx.setTransform(1, 0, 0, 1, 0, 0)
                ctx.scale(scale, scale)
                ctx.translate(ox, oy)
            }

            // Lubber line.
            frame()
            ctx.lineWidth = 2
            ctx.strokeStyle = textColor
            ctx.beginPath()
            ctx.moveTo(0, -122)
            ctx.lineTo(0, -110)
            ctx.stroke()

            // Boat outline.
            frame()
            if (northUp && !isNaN(combo.myHeading))
                ctx.rotate(combo.myHeading * Math.PI / 180)
            var gradient = ctx.createLinearGradient(0, 200, 0, -200)
            gradient.addColorStop(0.4, day ? "rgba(0,0,0,0.01)" : "rgba(255,255,255,0.6)")
            gradient.addColorStop(1, "#505050")
            ctx.lineWidth = 10
            ctx.strokeStyle = gradient
            ctx.beginPath()
            ctx.moveTo(-40, 80)
            ctx.quadraticCurveTo(-100, 0, 0, -180)
            ctx.quadraticCurveTo(100, 0, 40, 80)
            ctx.stroke()

            // Heel and its horizon.
            if (!isNaN(combo.myHeel)) {
                frame()
                ctx.font = "16px sans-serif"
                ctx.textAlign = "center"
                ctx.textBaseline = "middle"
                ctx.fillStyle = "#24ABED"
                ctx.fillText(combo.myHeel.toFixed(0) + "°", 0, 0)
                ctx.rotate(combo.myHeel * Math.PI / 180)
                ctx.lineWidth = 3
                ctx.strokeStyle = "#24ABED"
                ctx.beginPath()
                ctx.moveTo(-110, 0)
                ctx.lineTo(-20, 0)
                ctx.moveTo(20, 0)
                ctx.lineTo(110, 0)
                ctx.stroke()
            }

            // Labels.
            frame()
            ctx.translate(0, 6)
            ctx.font = "14px sans-serif"
            ctx.textAlign = "center"
            ctx.textBaseline = "middle"
            ctx.fillStyle = textColor
            for (var i = 0; i < 12; ++i) {
                var a = ChartMath.compassLabelAngle(i, h) * Math.PI / 180
                ctx.fillText((i * 30) + "°", 160 * Math.cos(a), -160 * Math.sin(a))
            }

            // Ticks, turned with the card.
            frame()
            ctx.rotate(-h * Math.PI / 180)
            ctx.lineWidth = 1.5
            ctx.strokeStyle = day ? "rgba(0,0,0,0.6)" : "rgba(255,255,255,0.6)"
            ctx.beginPath()
            for (var t = 0; t < 180; ++t) {
                var ta = t * 2 * Math.PI / 180
                ctx.moveTo(122 * Math.cos(ta), 122 * Math.sin(ta))
                ctx.lineTo(140 * Math.cos(ta), 140 * Math.sin(ta))
            }
            ctx.stroke()
            ctx.lineWidth = 3
            ctx.strokeStyle = "rgba(255,255,255,1.0)"
            ctx.beginPath()
            for (var k = 0; k < 12; ++k) {
                var ka = k * 30 * Math.PI / 180
                ctx.moveTo(122 * Math.cos(ka), 122 * Math.sin(ka))
                ctx.lineTo(140 * Math.cos(ka), 140 * Math.sin(ka))
            }
            ctx.stroke()

            // True wind direction spread.
            if (!isNaN(combo.myCurTWDMin) && !isNaN(combo.myCurTWDMax)) {
                var arc = ChartMath.spreadArc(combo.myCurTWDMin, combo.myCurTWDMax)
                ctx.lineWidth = 40
                ctx.strokeStyle = "green"
                ctx.beginPath()
                ctx.arc(0, 0, 85, arc.start, arc.end, arc.anticlockwise)
                ctx.stroke()
            }

            // True wind direction pointer.
            if (!isNaN(combo.myCurTWD)) {
                ctx.rotate((combo.myCurTWD - 90) * Math.PI / 180)
                ctx.lineWidth = 3
                ctx.strokeStyle = "red"
                ctx.fillStyle = "red"
                ctx.beginPath()
                ctx.moveTo(60, 0)
                ctx.lineTo(145, 0)
                ctx.stroke()
                ctx.beginPath()
                ctx.moveTo(150, 0)
                ctx.lineTo(160, -10)
                ctx.lineTo(160, 10)
                ctx.closePath()
                ctx.fill()
            }
        }
    }
}
