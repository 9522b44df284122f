import QtQuick 2.15
import "../scalemath.js" as ScaleMath

// Face of the bar gauge: a marker moving along a coloured bar with a numbered
// scale, limit lines, a value bubble and an optional fill. The horizontal
// face; VBarGauge.qml lays the same design along the vertical axis. The
// element writes options, value, value_text, alarm and bgmode.
Rectangle {
    id: face

    property bool vertical: false

    property string bgmode: "night"
    property real value: 0
    property string value_text: "0"
    property bool alarm: false
    property var options: ({
        "maximumValue": 100,
        "minimumValue": 0,
        "labelStepSize": 20,
        "minorTickmarkCount": 8,
        "lowerLimitValue": 25,
        "upperLimitValue": 75,
        "lowerLimitColor": "green",
        "upperLimitColor": "red",
        "fill2needle": false,
        "barWidthPercentage": 100,
        "name": ""
    })
    property color textcolor: "white"

    width: vertical ? 256 : 512
    height: vertical ? 512 : 256
    color: "transparent"
    border.width: frame ? 1 : 0
    border.color: "white"

    // At most this many numbered ticks, whatever the step: a tiny step
    // takes a multiple of itself instead.
    readonly property int maxLabels: 51
    readonly property int maxMinorParts: 20
    readonly property color safeColor: "#fdbf2c"

    function number(x, fallback) {
        var n = Number(x)
        return isFinite(n) ? n : fallback
    }

    readonly property real minimumValue: number(options.minimumValue, 0)
    readonly property real maximumValue: number(options.maximumValue, 100)
    readonly property real lowerLimitValue: number(options.lowerLimitValue, 25)
    readonly property real upperLimitValue: number(options.upperLimitValue, 75)
    readonly property real range: Math.abs(maximumValue - minimumValue)
    readonly property real labelStepSize: ScaleMath.labelStep(range, number(options.labelStepSize, 20), maxLabels)
    readonly property int labelCount: ScaleMath.labelCount(range, labelStepSize)
    readonly property int minorParts: Math.max(0, Math.min(maxMinorParts, Math.floor(number(options.minorTickmarkCount, 8))))
    readonly property real barPercent: Math.max(0, number(options.barWidthPercentage, 100))
    readonly property real sizeFactor: number(options.textSizeFactor, 1)
    readonly property bool fill: options.fill2needle === true || options.fill2needle === "true"
    readonly property color lowerColorSet: String(options.lowerLimitColor)
    readonly property color upperColorSet: String(options.upperLimitColor)
    // A colour that names nothing keeps the default zone colour.
    readonly property color lowerColor: lowerColorSet.valid ? lowerColorSet : "green"
    readonly property color upperColor: upperColorSet.valid ? upperColorSet : "red"

    // The bar: its start holds the minimum (left, or bottom when vertical).
    readonly property real barLength: 0.8 * (vertical ? height : width)
    readonly property real barThickness: (vertical ? 0.2 * width : 0.1 * height) * barPercent / 100
    readonly property real barX: vertical ? (width - barThickness) / 2 : 0.1 * width
    readonly property real barY: vertical ? (height - barLength) / 2 : 0.45 * height
    readonly property int stepPixels: labelCount > 1 ? barLength / (labelCount - 1) : 0

    // Part of the bar from its start up to a value, clamped to 0..1.
    function fraction(v) {
        return ScaleMath.fraction(v, minimumValue, maximumValue)
    }
    // Distance of a value from the bar's left end (horizontal) or top
    // (vertical), where its marker sits.
    function position(v) {
        return vertical ? (1 - fraction(v)) * barLength : fraction(v) * barLength
    }

    readonly property real valuePosition: position(value)
    readonly property real lowerStop: fraction(lowerLimitValue)
    readonly property real upperStop: Math.max(lowerStop, fraction(upperLimitValue))
    readonly property color startColor: lowerLimitValue <= minimumValue ? safeColor : lowerColor
    readonly property color endColor: upperLimitValue >= maximumValue ? safeColor : upperColor

    function labelText(i) {
        var v = vertical ? maximumValue - i * labelStepSize : minimumValue + i * labelStepSize
        return v.toFixed(0)
    }

    // The bar faces keep the application's default font.
    function updateFont() {
    }

    onOptionsChanged: ticks.requestPaint()
    onBgmodeChanged: ticks.requestPaint()

    Text {
        objectName: "title"
        x: 6
        y: 2
        text: face.options.name !== undefined ? String(face.options.name) : ""
        textFormat: Text.PlainText
        color: face.textcolor
        font.pixelSize: Math.max(1, 0.08 * face.height * face.sizeFactor)
    }

    Rectangle {
        id: bar
        objectName: "bar"
        x: face.barX
        y: face.barY
        width: face.vertical ? face.barThickness : face.barLength
        height: face.vertical ? face.barLength : face.barThickness
        // Along the bar from the minimum to the maximum: the lower zone
        // blends into the safe colour at the lower limit, the upper zone
        // from it at the upper limit. A vertical gradient runs from the top,
        // where the maximum is.
        gradient: Gradient {
            orientation: face.vertical ? Gradient.Vertical : Gradient.Horizontal
            GradientStop {
                position: 0
                color: face.vertical ? face.endColor : face.startColor
            }
            GradientStop {
                position: face.vertical ? 1 - face.upperStop : face.lowerStop
                color: face.safeColor
            }
            GradientStop {
                position: face.vertical ? 1 - face.lowerStop : face.upperStop
                color: face.safeColor
            }
            GradientStop {
                position: 1
                color: face.vertical ? face.startColor : face.endColor
            }
        }

        Rectangle {
            objectName: "fill"
            visible: face.fill
            color: face.lowerColor
            x: 0
            y: face.vertical ? face.valuePosition : 0
            width: face.vertical ? bar.width : face.valuePosition
            height: face.vertical ? face.barLength - face.valuePosition : bar.height
        }

        Repeater {
            model: [face.lowerStop, face.upperStop]
            Rectangle {
                objectName: "limitLine"
                color: "black"
                x: face.vertical ? 0 : Math.min(bar.width - 1, modelData * face.barLength)
                y: face.vertical ? Math.min(bar.height - 1, (1 - modelData) * face.barLength) : 0
                width: face.vertical ? bar.width : 1
                height: face.vertical ? 1 : bar.height
            }
        }
    }

    Canvas {
        id: ticks
        objectName: "ticks"
        x: face.vertical ? bar.x + bar.width + 5 : 0
        y: face.vertical ? 0 : bar.y + bar.height + 5
        width: face.vertical ? 50 : face.width
        height: face.vertical ? face.height : 50
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()

        function line(ctx, along, length, lineWidth) {
            ctx.lineWidth = lineWidth
            ctx.beginPath()
            if (face.vertical) {
                ctx.moveTo(0, along)
                ctx.lineTo(length, along)
            } else {
                ctx.moveTo(along, 0)
                ctx.lineTo(along, length)
            }
            ctx.stroke()
        }

        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            var start = face.vertical ? bar.y : bar.x
            var ink = face.bgmode === "night" ? "white" : "black"
            ctx.strokeStyle = ink
            for (var i = 0; i < face.labelCount; ++i) {
                var at = start + i * face.stepPixels
                ctx.globalAlpha = 1
                line(ctx, at, 13, 3)
                if (i === face.labelCount - 1 || face.minorParts <= 0)
                    continue
                ctx.globalAlpha = 0.6
                for (var m = 1; m < face.minorParts; ++m)
                    line(ctx, at + m * face.stepPixels / face.minorParts, 8, 1.5)
            }
        }
    }

    Repeater {
        model: face.labelCount
        Text {
            objectName: "label"
            readonly property real at: (face.vertical ? bar.y : bar.x) + index * face.stepPixels
            x: face.vertical ? bar.x + bar.width + 22 : at - width / 2
            y: face.vertical ? at - height / 2 : bar.y + bar.height + 21
            text: face.labelText(index)
            textFormat: Text.PlainText
            color: face.textcolor
            font.pixelSize: Math.max(1, 0.1 * face.height)
        }
    }

    Rectangle {
        id: marker
        objectName: "marker"
        color: face.textcolor
        width: face.vertical ? face.barThickness + 8 : 5
        height: face.vertical ? 5 : face.barThickness + 16
        x: face.vertical ? bar.x - 4 : bar.x + face.valuePosition - width / 2
        y: face.vertical ? bar.y + face.valuePosition - height / 2 : bar.y - 8
        Behavior on x {
            enabled: !face.vertical
            NumberAnimation { duration: 240 }
        }
        Behavior on y {
            enabled: face.vertical
            NumberAnimation { duration: 240 }
        }
    }

    Rectangle {
        id: bubble
        objectName: "bubble"
        color: "transparent"
        border.width: 1
        border.color: face.textcolor
        height: 1.5 * bubbleText.contentHeight
        width: face.vertical ? Math.max(height, 1.5 * bubbleText.contentWidth) : 1.5 * bubbleText.contentWidth
        radius: Math.max(0, height / 2 - 1)
        x: face.vertical ? bar.x - 4 - width : bar.x + face.valuePosition - width / 2
        y: face.vertical ? bar.y + face.valuePosition - height / 2 : bar.y - 8 - height
        Behavior on x {
            enabled: !face.vertical
            NumberAnimation { duration: 240 }
        }
        Behavior on y {
            enabled: face.vertical
            NumberAnimation { duration: 240 }
        }

        Text {
            id: bubbleText
            objectName: "valueText"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 2
            text: face.value_text
            textFormat: Text.PlainText
            color: face.textcolor
            font.bold: true
            font.pixelSize: Math.max(1, 0.1 * face.height)
        }
    }

    states: [
        State {
            name: "night"
            when: face.bgmode !== "day"
            PropertyChanges {
                target: face
                color: face.alarm ? "#990000" : "transparent"
            }
        },
        State {
            name: "day"
            when: face.bgmode === "day"
            PropertyChanges {
                target: face
                color: face.alarm ? "#FF4444" : "transparent"
                border.color: "black"
                textcolor: "black"
            }
        }
    ]
}
