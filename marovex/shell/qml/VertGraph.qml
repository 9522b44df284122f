import QtQuick 2.15
import GlobalState 1.0
import "utils/chartmath.js" as ChartMath

// The recent history of one value as a vertical strip, the oldest sample at
// the top: the value, its average, minimum and maximum above. Fills first
// from the server's history, then once a second from the live value.
Item {
    id: graph

    property int valueId: 0
    property var config: DataManager.getConfig(valueId)
    property string description
    property string valueText
    property var graphPoints: []
    property real graphMax: 0
    property real graphMin: 0
    property real graphAvg: 0
    property bool initialized: false
    readonly property bool degrees: config && Number(config.Unit) === 3
    readonly property alias canvas: canvas
    readonly property color boxColor: MXStyle.dayNight ? "#CCCCCC" : "#222222"

    function unit() {
        return config && config.Unit !== undefined ? Number(config.Unit) : 0
    }
    function digits() {
        var d = config && config.TrailingDigits !== undefined ? Number(config.TrailingDigits) : 1
        return isNaN(d) ? 1 : Math.max(0, Math.min(d, 20))
    }
    function shown(v) {
        return (degrees ? ChartMath.degreesShown(v) : v).toFixed(digits())
    }

    // Replaces the samples by a history in internal units, oldest first.
    function setHistory(list) {
        var points = []
        var capacity = ChartMath.historyCapacity(canvas.height)
        for (var i = 0; i < list.length; ++i) {
            var v = Number(list[i])
            if (!isFinite(v))
                continue
            points = ChartMath.historyAdd(points, DataManager.doConversion(v, unit()), capacity, degrees)
        }
        graphPoints = points
        refresh()
    }

    // Adds one sample in display units.
    function addSample(v) {
        graphPoints = ChartMath.historyAdd(graphPoints, v, ChartMath.historyCapacity(canvas.height), degrees)
        refresh()
    }

    function refresh() {
        var stats = ChartMath.historyStats(graphPoints)
        graphMin = stats.min
        graphMax = stats.max
        graphAvg = stats.avg
        canvas.requestPaint()
    }

    function updateChartValue() {
        if (!initialized) {
            initialized = true
            if (canvas.height >= 1) {
                WebAPI.request("getHistoryData", { "dataID": valueId, "range": Math.floor(canvas.height) },
                               function (result) {
                    var list = result ? result[String(graph.valueId)] : undefined
                    if (Array.isArray(list))
                        graph.setHistory(list)
                    graph.liveSample()
                })
            }
            return
        }
        liveSample()
    }

    function liveSample() {
        var v = DataManager.getValue(valueId)
        if (isNaN(v))
            return
        var converted = DataManager.doConversion(v, unit())
        valueText = GlobalState.formatValue(degrees ? ChartMath.degreesShown(converted) : converted, config)
        addSample(converted)
    }

    Timer {
        interval: 1000
        repeat: true
        running: WebAPI.connected
        onTriggered: graph.updateChartValue()
    }

    Rectangle {
        id: topBox
        y: 5
        width: graph.width
        height: 25
        color: graph.boxColor
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            font.pixelSize: 25
            font.weight: Font.Thin
            color: "#45AAF2"
            textFormat: Text.PlainText
            text: graph.valueText
        }
        Text {
            x: 5
            font.pixelSize: 10
            color: "#A0A0A0"
            textFormat: Text.PlainText
            text: graph.description !== "" ? graph.description : (graph.config && graph.config.Name ? graph.config.Name : "")
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 5
            font.pixelSize: 10
            color: "#A0A0A0"
            textFormat: Text.PlainText
            text: DataManager.unitName(graph.unit())
        }
    }
    Rectangle {
        id: middleBox
        y: topBox.y + topBox.height + 2
        width: graph.width
        height: 25
        color: graph.boxColor
        Text {
            objectName: "avgText"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            font.pixelSize: 20
            font.weight: Font.Thin
            color: "red"
            textFormat: Text.PlainText
            text: graph.shown(graph.graphAvg)
        }
        Text {
            x: 5
            font.pixelSize: 10
            color: "#A0A0A0"
            textFormat: Text.PlainText
            text: graph.shown(graph.graphMin)
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 5
            font.pixelSize: 10
            color: "#A0A0A0"
            textFormat: Text.PlainText
            text: graph.shown(graph.graphMax)
        }
    }
    Rectangle {
        y: middleBox.y + middleBox.height + 5
        width: graph.width
        height: Math.max(0, graph.height - y)
        color: graph.boxColor
        Canvas {
            id: canvas
            objectName: "historyCanvas"
            anchors.fill: parent
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                if (graph.graphPoints.length === 0)
                    return
                var avgX = ChartMath.historyX(graph.graphAvg, graph.graphMin, graph.graphMax, width)
                ctx.strokeStyle = "red"
                ctx.lineWidth = 1
                ctx.beginPath()
                ctx.moveTo(avgX, 0)
                ctx.lineTo(avgX, height)
                ctx.stroke()
                ctx.strokeStyle = MXStyle.highlitedText
                ctx.beginPath()
                for (var i = 0; i < graph.graphPoints.length; ++i) {
                    var x = ChartMath.historyX(graph.graphPoints[i], graph.graphMin, graph.graphMax, width)
                    if (i === 0)
                        ctx.moveTo(x, i)
                    else
                        ctx.lineTo(x, i)
                }
                ctx.stroke()
            }
        }
    }
}
