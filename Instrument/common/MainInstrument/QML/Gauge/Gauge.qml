import QtQuick 2.15
import CustomComponents 1.0
import "../scalemath.js" as ScaleMath

// Face of the gauge: a needle over a circular scale with numbered major
// ticks, minor ticks and limit colours, the value boxed below the centre, the
// needle's recent history traced in the centre, the name top left and the
// unit bottom right. The dial is laid out on a 400 x 400 stage centred in the
// element. The element writes options, value, value_text and bgmode.
Rectangle {
    id: face

    property string bgmode: "night"
    property real value: 0
    property string value_text: "0"
    property var options: ({
        "name": "",
        "unitText": "",
        "maximumValue": 20,
        "minimumValue": 0,
        "labelStepSize": 2,
        "minorTickmarkCount": 4,
        "maximumDisplayAngle": 135,
        "minimumDisplayAngle": -135,
        "lowerLimitValue": 5,
        "upperLimitValue": 15
    })
    property color textcolor: "white"
    property font valueFont: Qt.font({
        "bold": true,
        "pixelSize": 40
    })

    width: 512
    height: 512
    color: "transparent"
    border.width: frame ? 1 : 0
    border.color: textcolor

    readonly property real dsWidth: 400
    readonly property real minSide: Math.min(width, height)
    readonly property real stageScale: minSide / dsWidth * 0.91
    readonly property bool night: bgmode !== "day"

    // At most this many numbered ticks, whatever the step: a tiny step
    // takes a multiple of itself instead.
    readonly property int maxLabels: 51
    readonly property int maxMinorTicks: 20

    function number(x, fallback) {
        var n = Number(x)
        return isFinite(n) ? n : fallback
    }

    readonly property real minimumValue: number(options.minimumValue, 0)
    readonly property real maximumValue: number(options.maximumValue, 20)
    readonly property real minimumDisplayAngle: number(options.minimumDisplayAngle, -135)
    readonly property real maximumDisplayAngle: number(options.maximumDisplayAngle, 135)
    readonly property real lowerLimitValue: number(options.lowerLimitValue, 5)
    readonly property real upperLimitValue: number(options.upperLimitValue, 15)
    readonly property real angleRange: Math.abs(maximumDisplayAngle - minimumDisplayAngle)
    readonly property real valueRange: Math.abs(maximumValue - minimumValue)
    readonly property real labelStepSize: ScaleMath.labelStep(valueRange, number(options.labelStepSize, 2), maxLabels)
    readonly property int labelCount: ScaleMath.labelCount(valueRange, labelStepSize)
    readonly property real angleStep: labelCount > 1 ? angleRange / (labelCount - 1) : 0
    readonly property int minorTickmarkCount: Math.max(0, Math.min(maxMinorTicks, Math.floor(number(options.minorTickmarkCount, 4))))
    readonly property real tickInset: 3

    // Dial angle of a value, clamped into the scale: 0 up, clockwise
    // positive, whole degrees; the scale runs clockwise from the minimum.
    function angleOf(v) {
        return Math.trunc(minimumDisplayAngle + angleRange * ScaleMath.fraction(v, minimumValue, maximumValue))
    }

    readonly property int needleAngle: angleOf(value)

    function updateFont() {
        valueFont = userfont
        valueFont.bold = true
        valueFont.pixelSize = 0.8 * valueBox.height
    }

    onMinSideChanged: updateFont()
    onOptionsChanged: scale.requestPaint()
    onBgmodeChanged: scale.requestPaint()

    Image {
        objectName: "background"
        anchors.centerIn: parent
        width: 0.94 * face.minSide
        height: width
        source: face.night ? "images/background night.png" : "images/background.png"
        smooth: true
        mipmap: true
    }

    Item {
        id: stage
        objectName: "stage"
        width: face.dsWidth
        height: face.dsWidth
        x: (face.width - width) / 2
        y: (face.height - height) / 2
        scale: face.stageScale
        transformOrigin: Item.Center

        Image {
            objectName: "polar"
            anchors.centerIn: parent
            width: 200
            height: 200
            source: face.night ? "images/polar night.png" : "images/polar.png"
            smooth: true
            mipmap: true
        }

        // The fading history of the needle angle.
        PolarPlot {
            objectName: "history"
            anchors.centerIn: parent
            width: 200 / 1.08
            height: width
            awa_on: true
            twa_on: false
            opt_on: false
            awa_hist: face.needleAngle
            twa_hist: 0
            opt_hist: 0
        }

        // The scale, painted in stage units at the element's resolution,
        // only when the mode, the options or the size change.
        Canvas {
            id: scale
            objectName: "scale"
            width: face.dsWidth * face.stageScale
            height: width
            scale: 1 / Math.max(face.stageScale, 1e-6)
            transformOrigin: Item.TopLeft
            onWidthChanged: requestPaint()

            function radial(ctx, angle, inner, outer) {
                var s = Math.sin(angle * Math.PI / 180)
                var c = -Math.cos(angle * Math.PI / 180)
                ctx.beginPath()
                ctx.moveTo(200 + inner * s, 200 + inner * c)
                ctx.lineTo(200 + outer * s, 200 + outer * c)
                ctx.stroke()
            }

            function tickColour(labelValue, ink) {
                var v = Math.round(labelValue)
                if (v < face.lowerLimitValue)
                    return "green"
                if (v >= face.upperLimitValue)
                    return "red"
                return ink
            }

            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                ctx.scale(face.stageScale, face.stageScale)
                var ink = face.night ? "white" : "black"
                ctx.font = "12 16px sans-serif"
                ctx.textAlign = "center"
                ctx.textBaseline = "middle"
                ctx.fillStyle = ink
                // At exactly 180 degrees the maximum's label would fall on
                // the minimum's; its tick is still drawn.
                var labels = face.maximumDisplayAngle === 180 ? face.labelCount - 1 : face.labelCount
                for (var i = 0; i < face.labelCount; ++i) {
                    var angle = face.minimumDisplayAngle + i * face.angleStep
                    var labelValue = face.minimumValue + i * face.labelStepSize
                    if (i < labels) {
                        var s = Math.sin(angle * Math.PI / 180)
                        var c = -Math.cos(angle * Math.PI / 180)
                        ctx.fillText(labelValue.toFixed(0), 200 + 160 * s, 200 + 160 * c)
                    }
                    var colour = tickColour(labelValue, ink)
                    ctx.strokeStyle = colour
                    ctx.lineWidth = 3
                    radial(ctx, angle, 177, 197)
                    if (i === face.labelCount - 1)
                        continue
                    ctx.lineWidth = 1.5
                    var minorStep = face.angleStep / (face.minorTickmarkCount + 1)
                    for (var m = 1; m <= face.minorTickmarkCount; ++m)
                        radial(ctx, angle + m * minorStep, 182, 197)
                }
            }
        }

        Rectangle {
            id: valueBox
            objectName: "valueBox"
            width: 110
            height: 50
            radius: 10
            x: (face.dsWidth - width) / 2
            y: 0.78 * face.dsWidth
            color: "transparent"
            border.width: 1
            border.color: face.border.color

            Text {
                objectName: "valueText"
                anchors.fill: parent
                topPadding: 3
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: face.value_text
                textFormat: Text.PlainText
                color: face.textcolor
                font: face.valueFont
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
            }
        }

        Image {
            objectName: "shadow"
            visible: !face.night
            width: needle.width
            height: needle.height
            x: needle.x
            y: needle.y
            transformOrigin: Item.Bottom
            rotation: face.needleAngle + 1
            source: "images/needle shadow.png"
            smooth: true
            Behavior on rotation {
                RotationAnimation {
                    duration: 240
                    direction: RotationAnimation.Shortest
                }
            }
        }

        // Turns about its foot, the middle of its bottom edge, at the centre.
        Image {
            id: needle
            objectName: "needle"
            height: face.dsWidth / 2.15
            width: height * 40 / 372
            x: face.dsWidth / 2 - width / 2
            y: face.dsWidth / 2 - height
            transformOrigin: Item.Bottom
            rotation: face.needleAngle
            source: face.night ? "images/needle red night.png" : "images/needle red.png"
            opacity: face.night ? 0.9 : 0.8
            smooth: true
            Behavior on rotation {
                RotationAnimation {
                    duration: 240
                    direction: RotationAnimation.Shortest
                }
            }
        }
    }

    Text {
        objectName: "name"
        x: 6
        y: 2
        text: face.options.name !== undefined ? String(face.options.name) : ""
        textFormat: Text.PlainText
        color: face.textcolor
        font.pixelSize: Math.max(1, 0.08 * face.height)
    }

    Text {
        objectName: "unit"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 6
        anchors.bottomMargin: 2
        text: face.options.unitText !== undefined ? String(face.options.unitText) : ""
        textFormat: Text.PlainText
        color: face.textcolor
        font.pixelSize: Math.max(1, 0.08 * face.height)
    }

    states: [
        State {
            name: "night"
            when: face.bgmode !== "day"
        },
        State {
            name: "day"
            when: face.bgmode === "day"
            PropertyChanges {
                target: face
                textcolor: "black"
            }
        }
    ]
}
