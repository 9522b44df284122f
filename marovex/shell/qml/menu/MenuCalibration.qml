import QtQuick 2.15
import MenuManager 1.0
import ".."

// The "Calibration" menu level.
Rectangle {
    color: MXStyle.menuBackground
    width: MXStyle.menuWidth

    ListModel {
        id: entries
        ListElement { name: "< Calibration"; page: ""; feature: ""; auth: 0 }
        ListElement { name: "Depth"; page: "depth"; feature: ""; auth: 0 }
        ListElement { name: "Heading"; page: "heading"; feature: ""; auth: 0 }
        ListElement { name: "Attitude"; page: "attitude"; feature: ""; auth: 0 }
        ListElement { name: "GPS"; page: "gps"; feature: ""; auth: 0 }
        ListElement { name: "Wind"; page: "wind"; feature: ""; auth: 0 }
        ListElement { name: "Boatspeed"; page: "boatspeed"; feature: ""; auth: 0 }
        ListElement { name: "Sensors"; page: "sensors"; feature: ""; auth: 0 }
        ListElement { name: "More..."; page: "moreCalibr"; feature: ""; auth: 0 }
    }
    // Rows that open a deeper level instead of a page.
    readonly property var subMenus: ({"moreCalibr": "MenuCalibOthers.qml"})

    ListView {
        objectName: "menuList"
        width: parent.width
        height: count * MXStyle.menuItemHeight
        interactive: false
        model: entries
        delegate: MenuSubDelegate {
            onClicked: {
                if (index === 0)
                    MenuManager.popMenu()
                else if (subMenus[model.page])
                    MenuManager.pushMenu(subMenus[model.page])
                else
                    MenuManager.pushPage(model.page)
            }
        }
    }
}
