import QtQuick 2.15
import "utils/chartmath.js" as ChartMath

// A calibration curve through (x, y) points with a measuring line the user
// slides along x to read the curve's y.
Rectangle {
    id: plot

    property var points: []
    property string labelX
    property string labelY
    property real minX: 0
    property real maxX: 0
    property real minY: 0
    property real maxY: 0
    readonly property alias plotAreaWidth: canvas
    property int _measurePos: 0
    property real _curInput: 0
    property real _curOutput: 0

    color: MXStyle.menuBackground

    function interpolate(input) {
        return ChartMath.interpolate(points, input)
    }

    function update() {
        _measurePos = 0
        measure()
        canvas.requestPaint()
    }

    function measure() {
        _curInput = ChartMath.measureInput(_measurePos, minX, maxX, canvas.width)
        _curOutput = interpolate(_curInput)
    }

    function toX(v) {
        return ChartMath.axisPos(v, minX, maxX, canvas.width)
    }
    function toY(v) {
        return canvas.height - ChartMath.axisPos(v, minY, maxY, canvas.height)
    }

    on_MeasurePosChanged: measure()

    Image {
        id: area
        x: 80
        y: 40
        width: Math.max(0, plot.width - 80 - 50)
        height: Math.max(0, plot.height - 80)
        source: "qrc:/images/gridPart.png"
        fillMode: Image.Tile

        Canvas {
            id: canvas
            objectName: "plotCanvas"
            anchors.fill: parent
            onWidthChanged: { plot.measure(); requestPaint() }
            onHeightChanged: requestPaint()
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                var pts = plot.points || []
                var xy = []
                for (var i = 0; i < pts.length; ++i) {
                    var px = plot.toX(pts[i].x)
                    var py = plot.toY(pts[i].y)
                    if (isFinite(px) && isFinite(py))
                        xy.push({ x: px, y: py })
                }
                if (xy.length > 0) {
                    ctx.strokeStyle = "red"
                    ctx.lineWidth = 3
                    ctx.beginPath()
                    ctx.moveTo(xy[0].x, xy[0].y)
                    for (i = 1; i < xy.length; ++i)
                        ctx.lineTo(xy[i].x, xy[i].y)
                    ctx.stroke()
                    ctx.fillStyle = "blue"
                    for (i = 0; i < xy.length; ++i) {
                        ctx.beginPath()
                        ctx.arc(xy[i].x, xy[i].y, 5, 0, 2 * Math.PI)
                        ctx.fill()
                    }
                }
                ctx.strokeStyle = "green"
                ctx.lineWidth = 1
                ctx.beginPath()
                ctx.moveTo(plot._measurePos, 0)
                ctx.lineTo(plot._measurePos, height)
                ctx.stroke()
                var outY = plot.toY(plot._curOutput)
                if (isFinite(outY)) {
                    ctx.beginPath()
                    ctx.moveTo(0, outY)
                    ctx.lineTo(width, outY)
                    ctx.stroke()
                }
            }
        }

        // One finger (or the mouse) slides the measuring line.
        MouseArea {
            objectName: "measureArea"
            anchors.fill: parent
            onPositionChanged: {
                if (!pressed)
                    return
                plot._measurePos = ChartMath.clampMeasure(Math.round(mouse.x), area.width)
                canvas.requestPaint()
            }
            onReleased: canvas.requestPaint()
        }
    }

    Text {
        x: area.x - 10 - width
        y: area.y - height / 2
        color: MXStyle.textColor
        textFormat: Text.PlainText
        text: plot.maxY
    }
    Text {
        x: area.x - 10 - width
        y: area.y + area.height - height / 2
        color: MXStyle.textColor
        textFormat: Text.PlainText
        text: plot.minY
    }
    Text {
        x: area.x - width / 2
        y: area.y + area.height + 10
        color: MXStyle.textColor
        textFormat: Text.PlainText
        text: plot.minX
    }
    Text {
        x: area.x + area.width - width / 2
        y: area.y + area.height + 10
        color: MXStyle.textColor
        textFormat: Text.PlainText
        text: plot.maxX
    }
    Text {
        visible: plot.labelY !== ""
        x: area.x - 10 - width
        y: area.y + area.height / 2 - height / 2
        color: MXStyle.textColor
        textFormat: Text.PlainText
        text: plot.labelY
    }
    Text {
        visible: plot.labelX !== ""
        x: area.x + area.width / 2 - width / 2
        y: area.y + area.height + 10
        color: MXStyle.textColor
        textFormat: Text.PlainText
        text: plot.labelX
    }
    Text {
        objectName: "inputText"
        x: area.x + plot._measurePos - width / 2
        y: area.y - 5 - height
        color: MXStyle.highlitedText
        textFormat: Text.PlainText
        text: plot._curInput.toFixed(1)
    }
    Text {
        objectName: "outputText"
        readonly property real lineY: plot.toY(plot._curOutput)
        x: area.x + area.width + 5
        y: area.y + (isFinite(lineY) ? lineY : area.height) - height / 2
        color: MXStyle.highlitedText
        textFormat: Text.PlainText
        text: plot._curOutput.toFixed(1)
    }
    Rectangle {
        objectName: "dragMark"
        width: 28
        height: 28
        radius: 14
        x: area.x + plot._measurePos - width / 2
        y: area.y + area.height + 8
        color: "red"
        opacity: 0.5
        border.color: "white"
        border.width: 1
    }
}
