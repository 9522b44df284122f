import QtQuick 2.15
import QtQuick.Controls 2.15
import QtGraphicalEffects 1.0

// The screens the server offers, one row each, and the switch of the e-paper
// ("muro") colour scheme. Set by the window: screenList (rows with name,
// serial and selected) and muromode.
Item {
    id: root

    property var screenList: []
    property bool muromode: false
    property color fgcolor: muromode ? "black" : "white"
    property color bgcolor: muromode ? "white" : "black"

    signal clicked(string name)
    signal modechange(bool enabled)

    readonly property bool hasScreens: screenList !== undefined && screenList !== null && screenList.length > 0

    focus: true
    Keys.onPressed: event.accepted = true

    Image {
        id: logo
        objectName: "logo"
        source: "/icons/Veltora_logo.png"
        y: 32
        height: 64
        anchors.horizontalCenter: parent.horizontalCenter
        fillMode: Image.PreserveAspectFit
        visible: false
    }
    ColorOverlay {
        objectName: "logoOverlay"
        anchors.fill: logo
        source: logo
        color: root.fgcolor
    }

    Text {
        objectName: "emptyMessage"
        visible: !root.hasScreens
        anchors.centerIn: parent
        anchors.verticalCenterOffset: logo.height / 2
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.RichText
        text: "No screens available!<br /><br />Use Marovex to<br />configure your system."
        color: root.fgcolor
        font.pixelSize: 32
    }

    ListView {
        id: list
        objectName: "screenListView"
        visible: root.hasScreens
        width: 360
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: logo.bottom
        anchors.topMargin: 24
        anchors.bottom: muroSwitch.top
        anchors.bottomMargin: 4
        clip: true
        focus: true
        flickableDirection: Flickable.AutoFlickDirection
        model: root.screenList

        delegate: Item {
            objectName: "screenRow_" + modelData.serial
            width: ListView.view.width
            height: 60

            Rectangle {
                anchors.fill: parent
                color: "grey"
                visible: touch.pressed
            }
            Text {
                objectName: "screenName_" + modelData.serial
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: modelData.name
                color: modelData.selected ? "red" : root.fgcolor
                font.pixelSize: 32
            }
            Rectangle {
                anchors.top: parent.top
                width: parent.width
                height: 3
                color: "grey"
            }
            MouseArea {
                id: touch
                anchors.fill: parent
                onClicked: root.clicked(modelData.serial)
            }
        }
    }

    Switch {
        id: muroSwitch
        objectName: "muroSwitch"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        text: "Muro mode"
        checked: root.muromode
        contentItem: Text {
            text: muroSwitch.text
            font: muroSwitch.font
            color: root.fgcolor
            verticalAlignment: Text.AlignVCenter
            leftPadding: muroSwitch.indicator.width + muroSwitch.spacing
        }
        onCheckedChanged: root.modechange(checked)
    }
}
