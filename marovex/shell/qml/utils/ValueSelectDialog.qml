import QtQuick 2.15
import QtQuick.Controls 2.15
import Qt.labs.settings 1.0
import GlobalState 1.0
import MenuManager 1.0
import ".."
import "valuelist.js" as ValueList

// Picks the value of one of the dashboard's six data cells (valueIndex 1 to
// 6) and keeps it in the local setting "valueID<n>". Lives in usedLoader,
// which it empties when done. "Value Setup" opens the values page, which is
// for the unlocked program: while the settings are locked it is not offered.
Rectangle {
    id: dialog
    property int valueIndex: 1
    property var usedLoader: null
    property var _entries: []
    readonly property bool _locked: GlobalState.Pin !== ""

    color: MXStyle.menuBackground
    border.color: MXStyle.textColor
    radius: 10

    Settings {
        id: cells
    }

    property bool _placed: false

    // Moves the dialog onto the dashboard (the root item above it).
    function _place() {
        if (_placed || !parent)
            return
        var board = parent
        while (board.parent && board.parent.parent)
            board = board.parent
        _placed = true
        parent = board
        x = (board.width - 400) / 2 - 100
        y = 10
        width = 400
        height = board.height - 15
    }

    function _close() {
        if (usedLoader)
            usedLoader.source = ""
    }

    Component.onCompleted: {
        _entries = ValueList.entries(DataManager.activeValueIds, DataManager.getConfig, null, false)
        var current = ValueList.indexOf(_entries, Number(cells.value("valueID" + valueIndex, -1)))
        list.currentIndex = current
        if (current >= 0)
            list.positionViewAtIndex(current, ListView.Center)
        // Once the loader's tree hangs in its window.
        Qt.callLater(_place)
    }

    // Nothing below the dialog scrolls.
    MouseArea {
        anchors.fill: parent
        onWheel: wheel.accepted = true
    }

    Rectangle {
        id: header
        x: 2
        y: 2
        width: parent.width - 4
        height: 80
        radius: 10
        color: "transparent"
        Text {
            anchors.centerIn: parent
            horizontalAlignment: Text.AlignHCenter
            text: "Select the value you<br>would like to display:"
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
        anchors.bottom: footer.top
        width: parent.width
        clip: true
        model: dialog._entries
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
        }
        delegate: ValueSelectDelegate {
            objectName: "value_" + modelData.id
            width: list.width
            text: modelData.name
            textColor: ListView.isCurrentItem ? MXStyle.highlitedText : MXStyle.textColor
            onClicked: {
                console.log("Selected dataID = " + modelData.id)
                cells.setValue("valueID" + dialog.valueIndex, modelData.id)
                cells.sync()
                dialog._close()
            }
        }
    }
    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: 50
        Rectangle {
            width: parent.width
            height: 1
            color: "#080808"
        }
        Text {
            objectName: "cancel"
            x: 32
            anchors.verticalCenter: parent.verticalCenter
            text: "< Cancel"
            font.pixelSize: 22
            color: MXStyle.highlitedText
        }
        Text {
            objectName: "valueSetup"
            anchors.right: parent.right
            anchors.rightMargin: 32
            anchors.verticalCenter: parent.verticalCenter
            visible: !dialog._locked
            text: "Value Setup"
            font.pixelSize: 22
            color: MXStyle.highlitedText
        }
        Rectangle {
            visible: !dialog._locked
            x: parent.width / 2
            width: 1
            height: parent.height
            color: "#080808"
        }
        MouseArea {
            objectName: "footerArea"
            anchors.fill: parent
            onClicked: {
                var setup = !dialog._locked && mouse.x > width / 2
                dialog._close()
                if (setup)
                    MenuManager.pushPage("ValueEdit.qml")
            }
        }
    }
}
