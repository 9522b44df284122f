import QtQuick 2.15
import QtQuick.Controls 2.15
import "../utils"
import ".."

// The Modbus inputs of the server box with their register lists, edited as
// JSON text.
InterfacePage {
    id: page
    readMethod: "getInputConfig"
    apiCall: "writeInputConfig"
    listTitle: "Inputs"
    boxTitle: "Configuration"
    acceptInterface: function (key, iface) { return key.indexOf("Modbus") === 0 }

    onSelectedIFChanged: showRegisters()
    onTableReadChanged: showRegisters()

    function showRegisters() {
        var iface = selectedIF !== "" ? ifTable[selectedIF] : undefined
        registers.text = iface && iface.Registers !== undefined ? JSON.stringify(iface.Registers, null, 4) : ""
    }

    // "normal": an array whose first element has a numeric "Address";
    // "yellow": other JSON; "red": no JSON, or an empty array.
    function registerState(text) {
        var parsed
        try {
            parsed = JSON.parse(text)
        } catch (e) {
            return "red"
        }
        if (Array.isArray(parsed)) {
            if (parsed.length === 0)
                return "red"
            var first = parsed[0]
            if (first !== null && typeof first === "object" && typeof first.Address === "number")
                return "normal"
        }
        return "yellow"
    }

    function applyRegisters() {
        var key = selectedIF
        if (key === "")
            return
        var parsed
        try {
            parsed = JSON.parse(registers.text)
        } catch (e) {
            console.log("JSON parse error: " + e.message)
            return
        }
        // An empty list would replace the stored registers by a typing error.
        if (Array.isArray(parsed) && parsed.length === 0) {
            console.log("JSON parse error: an empty register list is not written")
            return
        }
        WebAPI.request("writeInputConfig", { "interface": key, "name": "Registers", "value": parsed }, function () {
            if (ifTable[key])
                ifTable[key].Registers = parsed
        })
    }

    ScrollView {
        id: scroller
        x: 20
        y: 20
        width: parent.width - 40
        height: parent.height - 20 - 16 - applyButton.height - 20
        TextArea {
            id: registers
            objectName: "registers"
            font.pixelSize: 14
            selectByMouse: true
            focus: !MXStyle.mobilePlatform
            textFormat: TextEdit.PlainText
            placeholderText: "JSON register configuration"
            property string state_: page.registerState(text)
            color: state_ === "red" ? "red" : state_ === "yellow" ? "yellow" : MXStyle.textColor
            background: Rectangle {
                color: MXStyle.menuBackground
                border.width: 2
                border.color: MXStyle.tableSeparator
                radius: 4
            }
        }
    }
    VtButton {
        id: applyButton
        objectName: "applyRegisters"
        text: "Apply"
        width: 80
        height: 30
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        onClicked: page.applyRegisters()
    }
}
