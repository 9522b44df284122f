import QtQuick 2.15
import "utils/chartmath.js" as ChartMath

// The recent history of one value fed sample by sample (in display units),
// with its minimum, average and maximum.
Rectangle {
    id: strip

    property bool autoscale: false
    property var graphPoints: []
    property real graphMax: NaN
    property real graphMin: NaN
    property real graphAvg: 0
    property int nSamples: 120
    property int updateRate: 500
    property var config: ({ "Unit": 0, "TrailingDigits": 1 })

    readonly property alias plotArea: area
    readonly property alias canvas: canvas

    color: "lightgrey"

    function digits() {
        var d = config && config.TrailingDigits !== undefined ? Number(config.TrailingDigits) : 1
        return isNaN(d) ? 1 : Math.max(0, Math.min(d, 20))
    }
    function numberText(v) {
        return isNaN(v) ? "- -" : v.toFixed(digits())
    }

    function updateValue(value) {
        var next = ChartMath.stripChartAdd({ points: graphPoints, min: graphMin, max: graphMax, avg: graphAvg },
                                           Number(value), nSamples, autoscale)
        if (next.points === graphPoints)
            return
        graphPoints = next.points
        graphMin = next.min
        graphMax = next.max
        graphAvg = next.avg
        canvas.requestPaint()
    }

    Image {
        id: area
        objectName: "plotArea"
        x: 20
        y: 20
        width: Math.max(0, strip.width - 40 - avgText.width - 10)
        height: strip.height * 0.8
        source: "qrc:/images/gridPart.png"
        fillMode: Image.Tile

        Canvas {
            id: canvas
            objectName: "stripCanvas"
            anchors.fill: parent
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                if (!(strip.graphMax > strip.graphMin))
                    return
                var avgY = height - ChartMath.axisPos(strip.graphAvg, strip.graphMin, strip.graphMax, height)
                ctx.strokeStyle = "red"
                ctx.lineWidth = 1
                ctx.beginPath()
                ctx.moveTo(0, avgY)
                ctx.lineTo(width, avgY)
                ctx.stroke()
                var path = ChartMath.stripChartPath(strip.graphPoints, strip.graphMin, strip.graphMax,
                                                    strip.nSamples, width, height)
                if (path.length === 0)
                    return
                ctx.strokeStyle = "blue"
                ctx.beginPath()
                ctx.moveTo(path[0].x, path[0].y)
                for (var i = 1; i < path.length; ++i)
                    ctx.lineTo(path[i].x, path[i].y)
                ctx.stroke()
            }
        }

        Text {
            objectName: "periodText"
            x: 10
            y: 10
            font.pixelSize: 15
            opacity: 0.5
            textFormat: Text.PlainText
            text: ChartMath.samplePeriodText(strip.nSamples, strip.updateRate)
        }
    }

    Text {
        objectName: "maxText"
        x: area.x + area.width + 10
        y: area.y - height / 2
        font.pixelSize: 17
        font.weight: Font.Thin
        color: MXStyle.textColor
        textFormat: Text.PlainText
        text: strip.numberText(strip.graphMax)
    }
    Text {
        id: avgText
        objectName: "avgText"
        x: area.x + area.width + 10
        y: area.y + area.height / 2 - height / 2
        font.pixelSize: 19
        color: MXStyle.textColor
        textFormat: Text.PlainText
        text: strip.numberText(strip.graphAvg)
    }
    Text {
        objectName: "minText"
        x: area.x + area.width + 10
        y: area.y + area.height - height / 2
        font.pixelSize: 17
        font.weight: Font.Thin
        color: MXStyle.textColor
        textFormat: Text.PlainText
        text: strip.numberText(strip.graphMin)
    }
}
