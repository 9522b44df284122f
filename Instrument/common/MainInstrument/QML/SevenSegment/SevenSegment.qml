import QtQuick 2.15

// Face of the seven-segment element: up to five large digits in the value
// colour; the element writes valuetext, valuecolor, alarm and bgmode.
Rectangle {
    id: face

    width: 1024
    height: 512
    color: "transparent"
    border.width: frame ? 1 : 0
    border.color: "white"

    property string bgmode: "night"
    property string valuetext: ""
    property color valuecolor: "white"
    property bool alarm: false
    property color textcolor: "white"

    // The digits do not use the dashboard font.
    function updateFont() {
    }

    SegNumber {
        id: number
        objectName: "number"
        anchors.fill: parent
        anchors.margins: face.border.width
        value: face.valuetext
        // A colour that names nothing (no or an unknown "Color" by day) shows
        // in the scheme's text colour.
        textcolor: face.valuecolor.valid ? face.valuecolor : face.textcolor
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
