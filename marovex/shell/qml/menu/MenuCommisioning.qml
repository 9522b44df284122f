import QtQuick 2.15
import MenuManager 1.0
import ".."

// The "Commissioning" menu level.
Rectangle {
    color: MXStyle.menuBackground
    width: MXStyle.menuWidth

    ListModel {
        id: entries
        ListElement { name: "< Commissioning"; page: ""; feature: ""; auth: 0 }
        ListElement { name: "Display Definition"; page: "system"; feature: ""; auth: 0 }
        ListElement { name: "Sensor Definition"; page: "diagnosis"; feature: ""; auth: 0 }
        ListElement { name: "Buttons / Alarms"; page: "buttons"; feature: ""; auth: 0 }
        ListElement { name: "Logging"; page: "VORNPage.qml"; feature: ""; auth: 0 }
    }
    // Rows that open a deeper level instead of a page.
    readonly property var subMenus: ({})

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
