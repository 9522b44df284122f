import QtQuick 2.15

// One key of the on-screen keypads: two characters (normal, shifted) unless
// single, when the whole text is its label.
Rectangle {
    id: keyItem
    property string key
    property var put: null
    property bool ul: false
    property bool single: false
    property bool enable: true

    width: 56
    height: 56
    radius: 5
    border.width: 2
    border.color: "black"
    color: mouse.pressed ? "red" : "white"

    Text {
        anchors.centerIn: parent
        font.pixelSize: 32
        visible: keyItem.enable
        text: keyItem.single ? keyItem.key : keyItem.key.charAt(keyItem.ul && keyItem.key.length > 1 ? 1 : 0)
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: keyItem.enable
        onClicked: {
            if (typeof keyItem.put === "function")
                keyItem.put(keyItem.key.charAt(keyItem.ul && keyItem.key.length > 1 ? 1 : 0))
        }
    }
}
