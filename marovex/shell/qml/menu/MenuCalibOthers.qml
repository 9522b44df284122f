import QtQuick 2.15
import MenuManager 1.0
import ".."

// The "More Calibration" menu level.
Rectangle {
    color: MXStyle.menuBackground
    width: MXStyle.menuWidth

    ListModel {
        id: entries
        ListElement { name: "< More Calibration"; page: ""; feature: ""; auth: 0 }
        ListElement { name: "Environment"; page: "environment"; feature: ""; auth: 0 }
        ListElement { name: "Leeway"; page: "leeway"; feature: ""; auth: 0 }
        ListElement { name: "Load Cells"; page: "loadcells"; feature: "loadcells"; auth: 0 }
        ListElement { name: "Linear Channels"; page: "linearchan"; feature: "linearchannels"; auth: 0 }
        ListElement { name: "Telltales"; page: "telltales"; feature: "telltales"; auth: 0 }
        ListElement { name: "Waypoints"; page: "waypoints"; feature: ""; auth: 0 }
        ListElement { name: "Engines"; page: "engine"; feature: ""; auth: 0 }
        ListElement { name: "External Processor"; page: "extprocessor"; feature: ""; auth: 0 }
        ListElement { name: "Context Switch"; page: "context"; feature: ""; auth: 0 }
        ListElement { name: "Alarms"; page: "alarms"; feature: ""; auth: 0 }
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
