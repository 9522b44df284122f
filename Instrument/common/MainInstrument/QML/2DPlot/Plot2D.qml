import QtQuick 2.15
import CustomComponents 1.0

// Face of the strip chart: the painted trace in the middle, the value's name,
// its current value and the top of the scale above it, the bottom of the scale
// and the span below it. The element writes the properties; frame and userfont
// come from the instrument root.
Rectangle {
    id: face

    width: 512
    height: 512
    color: "black"
    border.color: "white"
    border.width: frame ? 1 : 0

    property bool alarm: false
    property string bgmode: "night"
    property int textsize: 20
    property color textcolor: "white"
    property color valuecolor: "white"
    property alias pointCount: plotArea.count
    // Handed down to the plot area; kept here so that the texts that swap
    // with it follow a change.
    property bool inverted: false
    property alias minScale: plotArea.min
    property alias maxScale: plotArea.max
    property string minText
    property string maxText
    property string valText
    property string description
    property string span
    property font textfont

    function updateFont() {
        textfont = userfont
        textfont.pixelSize = Math.max(1, textsize)
    }

    onTextsizeChanged: updateFont()
    Component.onCompleted: updateFont()

    PlotArea {
        id: plotArea
        objectName: "stripChartPlotArea"
        x: face.border.width
        y: face.textfont.pixelSize * 1.1 + 8
        width: Math.max(0, face.width - 2 * x)
        height: Math.max(0, face.height - 2 * y)
        color: face.valuecolor
        inverted: face.inverted
    }

    Text {
        id: descriptionText
        anchors.left: face.left
        anchors.top: face.top
        anchors.leftMargin: 4
        anchors.topMargin: 4
        width: Math.max(0, Math.min(implicitWidth,
                                    face.width - valueText.width - topRightText.width - 20))
        text: face.description
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: face.textfont
        color: face.textcolor
    }

    Text {
        id: valueText
        // Centred in the room between the name and the top right text.
        readonly property real roomLeft: descriptionText.x + descriptionText.width
        x: roomLeft + Math.max(0, (topRightText.x - roomLeft - width) / 2)
        anchors.top: face.top
        anchors.topMargin: 4
        text: face.valText
        textFormat: Text.PlainText
        font: face.textfont
        color: face.textcolor
    }

    Text {
        id: topRightText
        objectName: "topRightText"
        anchors.right: face.right
        anchors.top: face.top
        anchors.rightMargin: 4
        anchors.topMargin: 4
        text: face.inverted ? face.minText : face.maxText
        textFormat: Text.PlainText
        font: face.textfont
        color: face.textcolor
    }

    Text {
        objectName: "bottomRightText"
        anchors.right: face.right
        anchors.bottom: face.bottom
        anchors.rightMargin: 4
        anchors.bottomMargin: 4
        text: face.inverted ? face.maxText : face.minText
        textFormat: Text.PlainText
        font: face.textfont
        color: face.textcolor
    }

    Text {
        anchors.left: face.left
        anchors.bottom: face.bottom
        anchors.leftMargin: 4
        anchors.bottomMargin: 4
        text: "Span: " + face.span
        textFormat: Text.PlainText
        font: face.textfont
        color: face.textcolor
    }

    states: [
        State {
            name: "night"
            when: face.bgmode !== "day"
            PropertyChanges {
                target: face
                color: face.alarm ? "#990000" : "black"
            }
        },
        State {
            name: "day"
            when: face.bgmode === "day"
            PropertyChanges {
                target: face
                color: face.alarm ? "#FF4444" : "white"
                border.color: "black"
                textcolor: "black"
            }
        }
    ]
}
