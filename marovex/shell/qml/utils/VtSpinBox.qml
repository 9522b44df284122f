import QtQuick 2.15

// A number stepped by one within [min, max].
Rectangle {
    id: spin
    property int value: 1
    property int min: 0
    property int max: 10
    signal clicked

    implicitHeight: 32
    implicitWidth: 140
    color: "#DCDCDC"
    border.width: 1
    border.color: "black"

    Text {
        objectName: "text"
        anchors.centerIn: parent
        text: spin.value
        font.pixelSize: 20
        color: "black"
    }
    SpinArrow {
        objectName: "down"
        up: false
        height: spin.height
        anchors.left: parent.left
        canMove: spin.value > spin.min
        onTapped: {
            spin.value -= 1
            spin.clicked()
        }
    }
    SpinArrow {
        objectName: "up"
        height: spin.height
        anchors.right: parent.right
        canMove: spin.value < spin.max
        onTapped: {
            spin.value += 1
            spin.clicked()
        }
    }
}
