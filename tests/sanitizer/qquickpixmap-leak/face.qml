import QtQuick 2.15

Item {
    width: 640
    height: 480

    Image {
        anchors.fill: parent
        source: "face.png"
    }
}
