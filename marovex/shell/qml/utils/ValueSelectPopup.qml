import QtQuick 2.15
import QtQuick.Controls 2.15
import ".."
import "valuelist.js" as ValueList

// The general value picker: read selectedValueID when it closes.
Popup {
    id: picker
    property int selectedValueID: -1
    property bool deselectOption: false
    property var valueIDFilter: null
    property var _entries: []

    modal: true
    focus: true
    width: 400
    height: parent ? parent.height - 60 : 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 0
    background: Rectangle {
        color: MXStyle.menuBackground
        border.color: MXStyle.textColor
        radius: 10
    }

    function rebuild() {
        _entries = ValueList.entries(DataManager.activeValueIds, DataManager.getConfig, valueIDFilter,
                                     deselectOption)
        var current = ValueList.indexOf(_entries, selectedValueID)
        list.currentIndex = current
        if (current >= 0) {
            console.log("Current index set to: " + current)
            list.positionViewAtIndex(current, ListView.Center)
        }
    }

    onAboutToShow: rebuild()

    Item {
        id: header
        width: parent.width
        height: 70
        Text {
            anchors.centerIn: parent
            horizontalAlignment: Text.AlignHCenter
            text: "Select the value you<br>would like to use:"
            font.pixelSize: 22
            color: MXStyle.textColor
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: "#080808"
        }
    }
    ListView {
        id: list
        objectName: "valueList"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: picker._entries
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
        }
        delegate: ValueSelectDelegate {
            objectName: "value_" + modelData.id
            width: list.width
            text: modelData.name
            textColor: ListView.isCurrentItem ? MXStyle.highlitedText : MXStyle.textColor
            onClicked: {
                picker.selectedValueID = modelData.id
                picker.close()
            }
        }
    }
}
