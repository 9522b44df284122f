import QtQuick 2.15
import QtQuick.Controls 2.15
import MenuManager 1.0
import GlobalState 1.0
import DisplaySetup 1.0
import ".."

// The "Displays" menu level: the boat's displays that have a position, a
// layout and a location. A click opens the display's configuration window,
// press and hold shows its screen full-window. With no display to list, the
// level hands over to the display list page, which is for the unlocked
// program only.
Rectangle {
    id: menu
    color: MXStyle.menuBackground
    width: MXStyle.menuWidth

    DisplaySetup {
        id: displaySetup
        objectName: "displaySetup"
    }
    property var displays: displaySetup.displayList
    onDisplaysChanged: fill()
    Component.onCompleted: fill()

    ListModel {
        id: entries
    }

    // The menu has no content: it goes once the current event is over.
    Timer {
        id: handOver
        objectName: "handOver"
        interval: 0
        onTriggered: {
            if (GlobalState.Pin !== "") {
                console.log("Displays: no display to list, and the display list stays shut while the settings are locked")
            } else {
                MenuManager.pushPage("system")
            }
            MenuManager.popMenu()
            MenuManager.closeMenu()
        }
    }

    function fill() {
        entries.clear()
        entries.append({ "serial": "", "name": "< Displays", "active": 1 })
        if (displays === undefined || displays === null)
            return
        if (displays.length === 0) {
            handOver.start()
            return
        }
        for (var i = 0; i < displays.length; ++i)
            entries.append({ "serial": displays[i].serial, "name": displays[i].name, "active": 1 })
    }

    ListView {
        objectName: "menuList"
        anchors.fill: parent
        clip: true
        model: entries
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
        }
        delegate: MenuSubDelegate {
            objectName: index === 0 ? "menuEntry_back" : "menuEntry_" + model.serial
            onClicked: {
                if (index === 0)
                    MenuManager.popMenu()
                else
                    displaySetup.monitorSelected(model.serial)
            }
            onPressAndHold: {
                if (index === 0)
                    MenuManager.popMenu()
                else
                    displaySetup.monitorTapped(model.serial)
            }
        }
    }
}
