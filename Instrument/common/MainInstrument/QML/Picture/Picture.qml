import QtQuick 2.15

// Face of the picture element: one image, fitted or stretched, loaded anew
// (never from a cache) and tried again every retryInterval while it cannot
// be loaded, with "No picture" meanwhile.
Rectangle {
    id: face

    width: 512
    height: 512
    color: "transparent"
    border.width: frame ? 1 : 0
    border.color: "white"

    property bool stretch: false
    property string bgmode: "night"
    property string imageSource
    property int retryInterval: 12000

    onImageSourceChanged: image.source = imageSource

    Item {
        id: area
        anchors.fill: parent
        anchors.margins: 1
    }

    // Decoded at most 2560 by 2560 pixels, scaled down keeping the aspect
    // ratio, never up. Fitting is done by the item's size: Qt scales an image
    // with PreserveAspectFit up to the whole source size.
    Image {
        id: image
        objectName: "image"

        readonly property bool known: implicitWidth > 0 && implicitHeight > 0
        readonly property real aspect: known ? implicitWidth / implicitHeight : 1

        anchors.centerIn: area
        width: face.stretch || !known ? area.width : Math.min(area.width, area.height * aspect)
        height: face.stretch || !known ? area.height : Math.min(area.height, area.width / aspect)
        fillMode: Image.Stretch
        sourceSize.width: 2560
        sourceSize.height: 2560
        autoTransform: true
        cache: false

        onStatusChanged: console.log("Image status changed to " + status + " for " + source)
    }

    Timer {
        id: retry
        objectName: "retry"
        interval: face.retryInterval
        repeat: true
        running: image.status === Image.Error || image.status === Image.Null
        onTriggered: {
            image.source = ""
            image.source = face.imageSource
        }
    }

    Text {
        objectName: "noPicture"
        anchors.fill: parent
        visible: retry.running
        text: "No picture"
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
