import QtQuick 2.15
import GlobalState 1.0
import ".."

// A row of a sub-menu. Hidden (height 0) for entries for the unlocked program
// while the settings are locked, and for features the server lacks.
Item {
    id: row
    property bool canEditName: false
    property alias doEditName: editor
    signal clicked
    signal pressAndHold
    signal nameChanged

    // The feature test is made once, when the row is built.
    property bool featureShown: true
    readonly property bool shown: featureShown && (!model.auth || GlobalState.Pin === "")
    readonly property int labelX: index === 0 ? 20 : 60

    objectName: "menuEntry_" + (index === 0 && !model.page ? "back" : model.page)
    width: ListView.view ? ListView.view.width : MXStyle.menuWidth
    height: shown ? MXStyle.menuItemHeight : 0
    visible: shown
    clip: true

    Component.onCompleted: featureShown = !model.feature || GlobalState.supportsFeature(model.feature)

    Text {
        id: label
        x: row.labelX
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 20
        textFormat: Text.PlainText
        text: model.name
        color: index === 0 || (row.ListView.view && row.ListView.view.currentIndex === index)
               ? MXStyle.highlitedText : MXStyle.textColor
    }
    Rectangle {
        x: index === 0 ? 0 : 60
        width: parent.width - x
        height: 1
        anchors.bottom: parent.bottom
        color: "grey"
    }
    Rectangle {
        anchors.fill: parent
        color: "blue"
        visible: mouse.pressed && mouse.enabled
    }
    TextInput {
        id: editor
        objectName: "nameEditor"
        visible: false
        anchors.fill: parent
        anchors.leftMargin: row.labelX
        verticalAlignment: TextInput.AlignVCenter
        font.pixelSize: 20
        color: MXStyle.textColor
        Text {
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 20
            color: "grey"
            text: label.text
            textFormat: Text.PlainText
            visible: !editor.text
        }
        onEditingFinished: {
            if (!visible)
                return
            visible = false
            mouse.enabled = true
            model.name = text
            row.nameChanged()
        }
    }
    MouseArea {
        id: mouse
        objectName: "rowMouse"
        x: row.labelX
        width: parent.width - x
        height: parent.height
        onClicked: {
            if (!editor.visible)
                row.clicked()
        }
        onPressAndHold: {
            if (row.canEditName) {
                enabled = false
                editor.text = ""
                editor.visible = true
                editor.forceActiveFocus()
            } else {
                row.pressAndHold()
            }
        }
    }
}
