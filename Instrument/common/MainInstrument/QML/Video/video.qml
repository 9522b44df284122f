import QtQuick 2.15
import QtMultimedia 5.15

// Face of the video element: the element's player drawn into the rectangle,
// and "No video" while the player is stopped.
Rectangle {
    id: face

    width: 512
    height: 512
    color: "transparent"
    border.width: frame ? 1 : 0
    border.color: "white"

    property string bgmode: "night"
    // The element's media player; an empty object until the element sets it.
    property QtObject player: QtObject {}
    readonly property bool stopped: !player || player.state === undefined || player.state === 0

    VideoOutput {
        objectName: "output"
        anchors.fill: parent
        anchors.margins: 1
        source: face.player
    }

    Text {
        objectName: "noVideo"
        anchors.fill: parent
        visible: face.stopped
        text: "No video"
        textFormat: Text.PlainText
        color: "red"
        font.bold: true
        font.pixelSize: Math.max(1, Math.min(42, face.width / 10))
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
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
                border.color: "black"
            }
        }
    ]
}
