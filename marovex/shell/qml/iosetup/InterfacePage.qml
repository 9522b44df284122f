import QtQuick 2.15
import ".."

// What the input, Modbus and output pages share: the interface table read
// once from the server, the list of the interfaces the page takes, the
// parameters box and a second box for the page's own content. The table
// follows the page's writes once the server has answered them.
Rectangle {
    id: page
    property var ifTable: ({})
    property string selectedIF: ""
    property bool tableRead: false
    property string readMethod: "getInputConfig"
    property string apiCall: "writeInputConfig"
    property string listTitle: "Inputs"
    property string boxTitle: "Configuration"
    // (key, interface) -> whether the list shows the interface.
    property var acceptInterface: function (key, iface) { return true }
    // Changes the table as it arrives, before the list is made.
    property var prepareTable: function (table) { return table }
    default property alias content: secondBox.data
    readonly property alias interfaceModel: interfaces
    signal interfaceSwitched(string key)

    color: MXStyle.background

    Component.onCompleted: {
        WebAPI.request(readMethod, null, function (result) {
            if (result === null || typeof result !== "object" || Array.isArray(result)) {
                console.log(readMethod + ": the interface table is no object")
                return
            }
            ifTable = prepareTable(result)
            tableRead = true
            makeInterfaceList()
        })
    }

    function makeInterfaceList() {
        interfaces.clear()
        for (var key in ifTable) {
            var iface = ifTable[key]
            if (iface === null || typeof iface !== "object" || !acceptInterface(key, iface))
                continue
            interfaces.append({ "key": key, "descr": iface.Name !== undefined ? String(iface.Name) : key,
                                "enabled": !!iface.Enabled, "static": iface.hasOwnProperty("Static") })
        }
        selectedIF = interfaces.count > 0 ? interfaces.get(0).key : ""
    }

    // The checkmark of a row: the switch is written, and shown once taken.
    function switchInterface(index) {
        var key = interfaces.get(index).key
        var enabled = !interfaces.get(index).enabled
        selectedIF = key
        WebAPI.request(apiCall, { "interface": key, "name": "Enabled", "value": enabled }, function () {
            if (ifTable[key])
                ifTable[key].Enabled = enabled
            for (var i = 0; i < interfaces.count; ++i) {
                if (interfaces.get(i).key === key)
                    interfaces.setProperty(i, "enabled", enabled)
            }
            interfaceSwitched(key)
        })
    }

    ListModel {
        id: interfaces
    }

    Text {
        y: listBox.y - 21
        anchors.left: listBox.left
        text: page.listTitle
        font.pixelSize: 18
        color: MXStyle.textColor
    }
    Rectangle {
        id: listBox
        x: 20
        y: 30
        width: 400
        height: page.height - 50
        color: "transparent"
        border.width: 1
        border.color: MXStyle.dayNight ? "black" : "white"
        ListView {
            id: list
            objectName: "interfaceList"
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            model: interfaces
            delegate: MappingInterfaceDelegate {
                width: list.width
                text: model.descr
                color: model.key === page.selectedIF ? MXStyle.highlitedText : MXStyle.textColor
                onClicked: page.selectedIF = model.key
                onEnableClicked: page.switchInterface(index)
            }
        }
    }
    Text {
        y: parameters.y - 21
        anchors.left: parameters.left
        text: "Parameters"
        font.pixelSize: 18
        color: MXStyle.textColor
    }
    InterfaceParameters {
        id: parameters
        objectName: "parameters"
        page: page
        apiCall: page.apiCall
        anchors.left: listBox.right
        anchors.leftMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 20
        y: listBox.y
    }
    Text {
        y: secondBox.y - 21
        anchors.left: secondBox.left
        text: page.boxTitle
        font.pixelSize: 18
        color: MXStyle.textColor
    }
    Rectangle {
        id: secondBox
        anchors.left: parameters.left
        anchors.right: parameters.right
        anchors.top: parameters.bottom
        anchors.topMargin: 34
        anchors.bottom: listBox.bottom
        color: "transparent"
        border.width: 1
        border.color: MXStyle.textColor
    }
}
