import QtQuick 2.15
import MenuManager 1.0
import ".."

// The "Setup" menu level.
Rectangle {
    color: MXStyle.menuBackground
    width: MXStyle.menuWidth

    ListModel {
        id: entries
        ListElement { name: "< Setup"; page: ""; feature: ""; auth: 0 }
        ListElement { name: "Values"; page: "ValueEdit.qml"; feature: ""; auth: 1 }
        ListElement { name: "Units"; page: "UnitsPage.qml"; feature: ""; auth: 1 }
        ListElement { name: "Networking"; page: "networking"; feature: ""; auth: 1 }
        ListElement { name: "Backlight"; page: "backlight"; feature: ""; auth: 0 }
        ListElement { name: "Display Settings"; page: "ScreenModePage.qml"; feature: ""; auth: 1 }
        ListElement { name: "Commissioning"; page: "commissioning"; feature: ""; auth: 1 }
        ListElement { name: "Backup / Restore"; page: "Backup.qml"; feature: ""; auth: 1 }
        ListElement { name: "Updates"; page: "update"; feature: ""; auth: 1 }
    }
    // Rows that open a deeper level instead of a page.
    readonly property var subMenus: ({"networking": "MenuNetworking.qml", "commissioning": "MenuCommisioning.qml"})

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
