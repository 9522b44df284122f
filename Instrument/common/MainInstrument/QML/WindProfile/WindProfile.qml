import QtQuick 2.15
import CustomComponents 1.0

// Face of the wind profile: true wind direction on the left, true wind speed
// on the right, each a number block above its history plot. The element
// drives the plots; frame and userfont come from the instrument root.
Rectangle {
    id: face

    width: 512
    height: 512
    color: "transparent"
    border.color: "white"
    border.width: frame ? 1 : 0

    property string bgmode: "night"
    property color textcolor: "white"
    property color valuecolor: "white"
    property int textsize: 20
    property font textfont
    property font digitfont

    function updateFont() {
        textfont = userfont
        textfont.pixelSize = Math.max(1, textsize)
        digitfont = userfont
        digitfont.pixelSize = Math.max(1, 0.6 * speedNumbers.height)
    }

    onTextsizeChanged: updateFont()
    onHeightChanged: updateFont()
    Component.onCompleted: updateFont()

    ProfileNumbers {
        id: directionNumbers
        anchors.left: face.left
        anchors.top: face.top
        width: Math.max(0, face.width / 2 - 10)
        height: 0.2 * face.height
        plot: directionPlot
        unitText: "\u00B0" + (directionPlot.magnetic === "M" ? "M" : "T")
        textfont: face.textfont
        digitfont: face.digitfont
        textcolor: face.textcolor
    }

    ProfileNumbers {
        id: speedNumbers
        anchors.right: face.right
        anchors.top: face.top
        width: directionNumbers.width
        height: directionNumbers.height
        plot: speedPlot
        unitText: "Kn"
        textfont: face.textfont
        digitfont: face.digitfont
        textcolor: face.textcolor
    }

    WindProfilePlotArea {
        id: directionPlot
        objectName: "windDirectionPlot"
        anchors.left: face.left
        anchors.top: directionNumbers.bottom
        anchors.bottom: face.bottom
        width: directionNumbers.width
        color: face.valuecolor
    }

    WindProfilePlotArea {
        id: speedPlot
        objectName: "windSpeedPlot"
        anchors.right: face.right
        anchors.top: speedNumbers.bottom
        anchors.bottom: face.bottom
        width: directionPlot.width
        color: face.valuecolor
    }

    states: [
        State {
            name: "night"
            when: face.bgmode !== "day"
            PropertyChanges {
                target: face
                color: "transparent"
            }
        },
        State {
            name: "day"
            when: face.bgmode === "day"
            PropertyChanges {
                target: face
                color: "transparent"
                border.color: "black"
                textcolor: "black"
            }
        }
    ]
}
