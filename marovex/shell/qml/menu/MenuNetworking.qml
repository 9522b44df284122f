import QtQuick 2.15
import MenuManager 1.0
import ".."

// The "Networking" menu level.
Rectangle {
    color: MXStyle.menuBackground
    width: MXStyle.menuWidth

    ListModel {
        id: entries
        ListElement { name: "< Networking"; page: ""; feature: ""; auth: 0 }
        ListElement { name: "Serial Ports"; page: "iosetup/SerialPortsPage.qml"; feature: ""; auth: 0 }
        ListElement { name: "Inputs"; page: "iosetup/InputsPage.qml"; feature: ""; auth: 0 }
        ListElement { name: "Outputs"; page: "iosetup/MappingPage.qml"; feature: ""; auth: 0 }
        ListElement { name: "Modbus"; page: "iosetup/ModbusPage.qml"; feature: "modbus-input"; auth: 0 }
        ListElement { name: "Simulation"; page: "networking"; feature: ""; auth: 0 }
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
