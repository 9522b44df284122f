import QtQuick 2.15

// Face of the value element: description at the top, the value in the middle,
// the unit at the bottom right and an optional arrow for signed angles. The
// element writes the properties; the rest follows from the instrument root
// (frame, userfont, digitSize).
Rectangle {
    id: face

    width: 512
    height: 512
    color: "transparent"
    border.width: frame ? 1 : 0
    border.color: "white"

    property bool alarm: false
    property bool bgdraw: false
    property string bgmode: "night"
    property color textcolor: "white"
    property color valuecolor: "white"
    property real userFactor: 1.0
    property real sizeFactor: 1.0
    property real digitFactor: digitSize
    property font textfont
    property font digitfont
    property string description: " "
    property string valueStr: " "
    property string dummyStr: " "
    property string unitStr: " "
    property int indicator: 0

    readonly property real descFontHeight: (height + width / 4) * 0.06 * userFactor * digitFactor * sizeFactor
    readonly property real arrowWidth: 0.14 * width
    readonly property real topSpacing: descriptionText.visible ? 4 + descriptionText.contentHeight : 4 + 2
    readonly property real leftSpacing: 4 + (indicator < 0 ? 1.3 * arrowWidth : 0)
    readonly property real rightSpacing: 4 + (indicator > 0 ? 1.3 * arrowWidth : 0.45 * unitText.contentWidth)

    function updateFont() {
        textfont = userfont
        digitfont = userfont
        scaleFont()
    }

    function scaleFont() {
        textfont.pixelSize = Math.max(1, 0.3 * height * digitFactor)
        digitfont.pixelSize = Math.max(1, 0.9 * height * digitFactor)
    }

    onHeightChanged: scaleFont()
    Component.onCompleted: scaleFont()

    Text {
        id: descriptionText
        x: 0
        y: 0
        width: face.width
        height: face.descFontHeight
        leftPadding: 4
        rightPadding: 4
        visible: face.description !== ""
        text: face.description
        textFormat: Text.PlainText
        font: face.textfont
        fontSizeMode: Text.Fit
        minimumPixelSize: 6
        verticalAlignment: Text.AlignTop
        color: face.textcolor
        elide: Text.ElideRight
    }

    Text {
        id: unitText
        anchors.right: face.right
        anchors.bottom: face.bottom
        width: 0.14 * face.width
        height: face.descFontHeight
        rightPadding: 4
        bottomPadding: 2
        visible: face.unitStr !== ""
        text: face.unitStr
        textFormat: Text.PlainText
        font: face.textfont
        fontSizeMode: Text.Fit
        minimumPixelSize: 6
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignBottom
        color: face.textcolor
    }

    Item {
        id: valueBox
        x: 0
        y: face.topSpacing
        width: face.width
        height: Math.max(0, face.height - face.topSpacing)

        // Sized on the value with every digit 1 to 9 replaced by 0, so that
        // changing digits never change the size of the number.
        Text {
            id: twin
            visible: false
            width: valueBox.width
            height: valueBox.height * face.digitFactor * face.sizeFactor
            leftPadding: face.leftSpacing
            rightPadding: face.rightSpacing
            text: face.dummyStr
            textFormat: Text.PlainText
            font: face.digitfont
            fontSizeMode: Text.Fit
            minimumPixelSize: 1
            horizontalAlignment: Text.AlignHCenter
        }

        Text {
            id: valueText
            objectName: "valueText"
            x: twin.x
            width: twin.width
            y: valueBox.height / 2 + font.pixelSize / 2 / face.digitFactor - baselineOffset
            leftPadding: face.leftSpacing
            rightPadding: face.rightSpacing
            text: face.valueStr
            textFormat: Text.PlainText
            font.family: face.digitfont.family
            font.bold: face.digitfont.bold
            font.kerning: face.digitfont.kerning
            font.preferShaping: face.digitfont.preferShaping
            font.pixelSize: Math.max(1, twin.fontInfo.pixelSize)
            horizontalAlignment: Text.AlignHCenter
            color: face.valuecolor
        }

        Text {
            id: leftArrow
            x: 4
            width: face.arrowWidth
            height: valueBox.height
            anchors.verticalCenter: valueBox.verticalCenter
            visible: face.indicator < 0
            text: "\u25C0"
            textFormat: Text.PlainText
            font.family: face.textfont.family
            font.pixelSize: Math.max(1, valueBox.height)
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 1
            verticalAlignment: Text.AlignVCenter
            color: face.valuecolor
        }

        Text {
            id: rightArrow
            anchors.right: valueBox.right
            anchors.rightMargin: 4
            width: face.arrowWidth
            height: valueBox.height
            anchors.verticalCenter: valueBox.verticalCenter
            visible: face.indicator > 0
            text: "\u25B6"
            textFormat: Text.PlainText
            font.family: face.textfont.family
            font.pixelSize: Math.max(1, valueBox.height)
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 1
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            color: face.valuecolor
        }
    }

    states: [
        State {
            name: "night"
            when: face.bgmode !== "day"
            PropertyChanges {
                target: face
                color: face.alarm ? "#990000" : (face.bgdraw ? "black" : "transparent")
            }
        },
        State {
            name: "day"
            when: face.bgmode === "day"
            PropertyChanges {
                target: face
                color: face.alarm ? "#FF4444" : (face.bgdraw ? "white" : "transparent")
                border.color: "black"
                textcolor: "black"
            }
        }
    ]
}
