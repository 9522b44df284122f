import QtQuick 2.15
import ".."

// One row of the mapping list: the entry's key and, right of the middle line,
// its checkmark (interfaces that send flags) or the name of its value
// (mapable interfaces). Reads "mapable" of its model entry.
Item {
    id: row
    property alias text: label.text
    property alias color: label.color
    property var setValue: 0
    signal clicked

    objectName: "mapping_" + model.key
    height: 35

    Rectangle {
        anchors.fill: parent
        color: "grey"
        visible: area.pressed
    }
    Text {
        id: label
        x: 15
        width: divider.x - x - 10
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 18
        textFormat: Text.PlainText
        elide: Text.ElideRight
    }
    Rectangle {
        id: divider
        x: row.width / 2
        width: 1
        height: parent.height
        color: "#A0A0A0"
    }
    Text {
        id: valueName
        objectName: "valueName"
        visible: model.mapable
        x: divider.x + 10
        width: row.width - x - 10
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 18
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: label.color
        text: {
            var id = Number(row.setValue)
            if (id > 1) {
                var name = DataManager.getConfig(id).Name
                return name ? String(name) : "Not selected"
            }
            return "Not selected"
        }
    }
    Image {
        id: mark
        objectName: "mark"
        property bool checked: Number(row.setValue) === 1
        visible: !model.mapable
        height: row.height - 10
        width: height
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        source: "qrc:/images/" + (checked ? "checkmarkon" : "checkmarkoff") + (MXStyle.dayNight ? "" : "_night")
                + ".png"
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: row.clicked()
    }
    Rectangle {
        anchors.bottom: parent.bottom
        x: 15
        width: parent.width - 30
        height: 1
        color: "#A0A0A0"
    }
}
