import QtQuick 2.15
import MenuManager 1.0
import GlobalState 1.0
import ".."

// The menu's top level, shown when no deeper level is open.
Rectangle {
    color: MXStyle.menuBackground
    width: MXStyle.menuWidth

    ListModel {
        id: entries
        ListElement { name: "Presets"; page: "presets"; iconName: "Diagnostics"; feature: ""; auth: 0 }
        ListElement { name: "Displays"; page: "display"; iconName: "Display Setup"; feature: ""; auth: 0 }
        ListElement { name: "Calibration"; page: "calibration"; iconName: "Calibration"; feature: ""; auth: 1 }
        ListElement { name: "Setup"; page: "setup"; iconName: "Setup"; feature: ""; auth: 0 }
        ListElement { name: "Racing"; page: "racing"; iconName: "Racing"; feature: "start-timer"; auth: 0 }
        ListElement { name: "Pin Lock"; page: "lock"; iconName: "Lock"; feature: ""; auth: 0 }
        ListElement { name: "Toggle day/night"; page: "dayNight"; iconName: "Backlight"; feature: ""; auth: 0 }
    }
    readonly property var subMenus: ({
        "presets": "MenuPreset.qml",
        "display": "MenuDisplaySetup.qml",
        "calibration": "MenuCalibration.qml",
        "setup": "MenuSetup.qml",
        "racing": "MenuRacing.qml"
    })

    function label(entry) {
        if (entry.page === "dayNight")
            return MXStyle.dayNight ? "Night mode" : "Day mode"
        if (entry.page === "lock")
            return GlobalState.Pin !== "" ? "Unlock" : "Pin Lock"
        return entry.name
    }

    ListView {
        objectName: "menuList"
        width: parent.width
        height: count * MXStyle.menuItemHeight
        interactive: false
        model: entries
        delegate: Item {
            id: row
            property bool featureShown: true
            readonly property bool shown: featureShown && (!model.auth || GlobalState.Pin === "")
            objectName: "menuEntry_" + model.page
            width: ListView.view.width
            height: shown ? MXStyle.menuItemHeight : 0
            visible: shown
            clip: true
            Component.onCompleted: featureShown = !model.feature || GlobalState.supportsFeature(model.feature)

            // White icons; their black variants in day mode.
            Image {
                id: icon
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                width: MXStyle.menuItemHeight - 20
                height: width
                source: "qrc:/images/" + model.iconName + (MXStyle.dayNight ? "_day" : "") + ".png"
            }
            Text {
                objectName: "label"
                x: icon.x + icon.width + 20
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: 18
                color: MXStyle.textColor
                text: label(model)
            }
            Rectangle {
                x: icon.x + icon.width + 10
                width: parent.width - x
                height: 1
                anchors.bottom: parent.bottom
                color: "grey"
            }
            Rectangle {
                anchors.fill: parent
                color: "blue"
                visible: mouse.pressed
            }
            MouseArea {
                id: mouse
                anchors.fill: parent
                onClicked: {
                    if (model.page === "dayNight") {
                        MenuManager.closeAll()
                        MXStyle.toggleDayNight()
                    } else if (subMenus[model.page]) {
                        MenuManager.pushMenu(subMenus[model.page])
                    } else {
                        MenuManager.pushPage(model.page)
                    }
                }
            }
        }
    }
    Text {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 8
        anchors.bottomMargin: 6
        font.pixelSize: 13
        color: "#ddd"
        text: "v" + Qt.application.version
    }
}
