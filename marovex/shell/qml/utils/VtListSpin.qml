import QtQuick 2.15

// An entry of a list model (role "text") stepped by one; "--" while the index
// is negative.
Rectangle {
    id: spin
    property int index: -1
    property var model: null
    readonly property int _count: model ? model.count : 0
    signal clicked

    implicitHeight: 32
    implicitWidth: 140
    color: "#DCDCDC"
    border.width: 1
    border.color: "black"

    Text {
        objectName: "text"
        anchors.centerIn: parent
        text: spin.index >= 0 && spin.index < spin._count ? spin.model.get(spin.index).text : "--"
        font.pixelSize: 20
        color: "black"
    }
    SpinArrow {
        objectName: "down"
        up: false
        height: spin.height
        anchors.left: parent.left
        canMove: spin.index > 0
        onTapped: {
            spin.index = Math.min(spin.index, spin._count) - 1
            spin.clicked()
        }
    }
    SpinArrow {
        objectName: "up"
        height: spin.height
        anchors.right: parent.right
        canMove: spin.index < spin._count - 1
        onTapped: {
            spin.index = Math.max(spin.index, -1) + 1
            spin.clicked()
        }
    }
}
