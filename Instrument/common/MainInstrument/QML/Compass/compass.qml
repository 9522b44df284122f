import QtQuick 2.15

// Face of the compass element: a fixed ring, a card drawn north up and a
// needle, the heading text in the middle and an optional turn bar along the
// top. With a static needle the card turns by the heading and the needle
// stands up; otherwise the card stays north up and the needle turns. The
// element writes the properties; frame and userfont come from the instrument
// root.
Rectangle {
    id: face

    width: 512
    height: 512
    color: "transparent"
    border.width: frame ? 1 : 0
    border.color: "white"

    property string mode: "modern"
    property bool text_HDG: true
    property bool text_String: true
    property bool needle_Static: true
    property bool turnBarOn: false
    property string turnBarRes: "ONETENTH"
    property real hdg: 0.0
    property string hdg_2d: "N 000"
    property string bgmode: "night"
    property font textfont
    property color textcolor: "#717145"

    readonly property real imagesize: Math.min(width, height) * (turnBarOn ? 0.88 : 0.95)
    property real cardFactor: 0.89

    function updateFont() {
        textfont = userfont
        scaleFont()
    }

    // Only the image size and the style change the size; the two text
    // switches alone do not.
    function scaleFont() {
        textfont.bold = true
        var size = imagesize / (text_HDG && text_String ? 7 : 5)
        if (mode === "pirates")
            size *= 0.6
        textfont.pixelSize = Math.max(1, size)
    }

    onImagesizeChanged: scaleFont()
    onModeChanged: scaleFont()
    Component.onCompleted: scaleFont()

    state: mode + " " + bgmode

    Image {
        id: ring
        objectName: "ring"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: face.turnBarOn ? turnBar.height / 2 : 0
        width: face.imagesize
        height: face.imagesize
        opacity: 0.6
        z: 0
        source: "oldschool/images/static.png"
    }

    Image {
        id: card
        objectName: "card"
        anchors.centerIn: ring
        width: face.imagesize * face.cardFactor
        height: width
        z: 1
        source: "oldschool/images/dynamic.png"
        rotation: face.needle_Static ? -face.hdg : 0
        Behavior on rotation {
            RotationAnimation {
                duration: 120
                direction: RotationAnimation.Shortest
            }
        }
    }

    // The needle images stand north up with their top at the ring's top;
    // they turn about the ring's centre.
    Item {
        id: needleShadowFrame
        x: ring.x + 1
        y: ring.y + 2
        width: ring.width
        height: ring.height
        z: 2
        rotation: needleFrame.rotation
        Image {
            id: needleShadow
            anchors.horizontalCenter: parent.horizontalCenter
            y: 0
            width: needle.width
            height: needle.height
            source: "oldschool/images/needle shadow.png"
        }
    }

    Item {
        id: needleFrame
        objectName: "needleFrame"
        x: ring.x
        y: ring.y
        width: ring.width
        height: ring.height
        z: 3
        rotation: face.needle_Static ? 0 : face.hdg
        Behavior on rotation {
            RotationAnimation {
                duration: 120
                direction: RotationAnimation.Shortest
            }
        }
        Image {
            id: needle
            anchors.horizontalCenter: parent.horizontalCenter
            y: 0
            width: face.imagesize * 0.055
            height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0
            source: "oldschool/images/needle night.png"
        }
    }

    Text {
        id: headingText
        objectName: "headingText"
        anchors.centerIn: ring
        width: face.imagesize / 3.5
        z: 4
        visible: face.text_HDG || face.text_String
        text: face.hdg_2d
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: face.textfont
        color: face.textcolor
    }

    TurnBarGraph {
        id: turnBar
        objectName: "turnBar"
        x: 1
        y: 2
        width: face.width - 2
        height: Math.max(0, Math.min(0.06 * face.height, 0.4 * (face.height - face.imagesize)))
        z: 5
        visible: face.turnBarOn
        value: face.hdg
        resMode: face.turnBarRes
        bgmode: face.bgmode
    }

    states: [
        State {
            name: "pirates day"
            PropertyChanges { target: face; border.color: "black" }
        },
        State {
            name: "pirates night"
            PropertyChanges { target: ring; source: "oldschool/images/static night.png" }
            PropertyChanges { target: card; source: "oldschool/images/dynamic night.png" }
            PropertyChanges { target: needleShadow; visible: false }
            PropertyChanges { target: face; textcolor: "#b2b086" }
        },
        State {
            name: "modern day"
            PropertyChanges { target: ring; source: "modern/images/static.png" }
            PropertyChanges { target: card; source: "modern/images/dynamic.png" }
            PropertyChanges { target: needle; source: "modern/images/needle.png" }
            PropertyChanges { target: face; textcolor: "darkblue"; border.color: "black"; cardFactor: 0.9 }
        },
        State {
            name: "modern night"
            PropertyChanges { target: ring; source: "modern/images/static night.png" }
            PropertyChanges { target: card; source: "modern/images/dynamic night.png" }
            PropertyChanges { target: needle; source: "modern/images/needle night.png" }
            PropertyChanges { target: needleShadow; visible: false }
            PropertyChanges { target: face; textcolor: "red" }
        }
    ]
}
