import QtQuick 2.15

// Face of the telltale element: the sail's telltale window with the port
// streamer on its left and the starboard streamer on its right. A side shows
// a straight bar while its streamer flies (1), a wavy streamer while it
// flutters (2), an "X" while its state is unknown (below 0) and nothing
// otherwise; "FURLED" stands in the middle while both sides are furled (0).
Rectangle {
    id: face

    width: 512
    height: 512
    color: "transparent"
    border.width: frame ? 1 : 0
    border.color: "white"

    property string title: ""
    property int port_state: -1
    property int stb_state: -1
    property string bgmode: "night"
    property font textfont
    property color textcolor: "black"
    property color streamercolor: "#1d1d1b"
    property color unknowncolor: "black"

    readonly property int margin: 4
    readonly property int imagesize: Math.floor(Math.min(0.8 * width, height) * 0.9)
    readonly property int streamersize: Math.floor(imagesize * 0.68 - margin)

    function updateFont() {
        textfont = userfont
        textfont.bold = true
        textfont.pixelSize = Math.max(1, imagesize / 8)
    }

    onImagesizeChanged: updateFont()

    Image {
        id: sail
        objectName: "sail"
        anchors.centerIn: parent
        width: face.imagesize
        height: face.imagesize
        source: "images/static day.png"
    }

    // Laminar flow: flat bars from the centre line outwards.
    Rectangle {
        objectName: "portLaminar"
        width: 0.95 * face.streamersize
        height: 0.09 * face.streamersize
        x: sail.x + sail.width / 2 - face.margin - width
        anchors.verticalCenter: sail.verticalCenter
        visible: face.port_state === 1
        color: face.streamercolor
    }
    Rectangle {
        objectName: "stbLaminar"
        width: 0.95 * face.streamersize
        height: 0.09 * face.streamersize
        x: sail.x + sail.width / 2 + face.margin
        anchors.verticalCenter: sail.verticalCenter
        visible: face.stb_state === 1
        color: face.streamercolor
    }

    // Turbulent flow: the wavy streamer, fixed at its right end; turned
    // round for starboard.
    Image {
        id: portTurbulent
        objectName: "portTurbulent"
        width: face.streamersize
        height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0
        x: sail.x + sail.width / 2 - face.margin - width
        y: sail.y + sail.height / 2 - 0.048 * face.streamersize - height / 2
        visible: face.port_state === 2
        source: "images/turbulence day.png"
    }
    Image {
        id: stbTurbulent
        objectName: "stbTurbulent"
        width: face.streamersize
        height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0
        x: sail.x + sail.width / 2 + face.margin
        y: sail.y + sail.height / 2 + 0.048 * face.streamersize - height / 2
        rotation: 180
        visible: face.stb_state === 2
        source: portTurbulent.source
    }

    // Unknown state.
    Text {
        objectName: "portUnknown"
        x: sail.x + sail.width / 2 - sail.width / 4 - face.margin - width
        anchors.verticalCenter: sail.verticalCenter
        visible: face.port_state < 0
        text: "X"
        textFormat: Text.PlainText
        font: face.textfont
        color: face.unknowncolor
    }
    Text {
        objectName: "stbUnknown"
        x: sail.x + sail.width / 2 + sail.width / 4 + face.margin
        anchors.verticalCenter: sail.verticalCenter
        visible: face.stb_state < 0
        text: "X"
        textFormat: Text.PlainText
        font: face.textfont
        color: face.unknowncolor
    }

    Text {
        objectName: "furled"
        anchors.centerIn: sail
        width: face.imagesize / 3
        horizontalAlignment: Text.AlignHCenter
        visible: face.port_state === 0 && face.stb_state === 0
        text: "FURLED"
        textFormat: Text.PlainText
        font: face.textfont
        color: face.textcolor
    }

    Text {
        objectName: "title"
        x: 8
        y: 4
        // Kept inside the element's rectangle.
        width: Math.max(0, face.width - x - 4)
        z: 10
        text: face.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        clip: true
        font: face.textfont
        color: face.textcolor
    }

    states: [
        State {
            name: "night"
            when: face.bgmode !== "day"
            PropertyChanges { target: sail; source: "images/static night.png" }
            PropertyChanges { target: portTurbulent; source: "images/turbulence night.png" }
            PropertyChanges {
                target: face
                textcolor: "white"
                streamercolor: "#e2e2e4"
                unknowncolor: "#e2e2e4"
            }
        },
        State {
            name: "day"
            when: face.bgmode === "day"
            PropertyChanges { target: face; border.color: "black" }
        }
    ]
}
