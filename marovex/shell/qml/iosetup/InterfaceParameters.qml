import QtQuick 2.15
import "../utils"
import ".."

// The parameters box of an interface page: the selected interface's
// description and, where it has a port, its address and port with " Apply ".
// Reads `selectedIF` and `ifTable` of the page it sits on.
Rectangle {
    id: box
    property string apiCall: ""
    property Item page: null

    readonly property var iface: page && page.selectedIF !== "" && page.ifTable ? page.ifTable[page.selectedIF]
                                                                              : undefined
    readonly property bool hasPort: iface !== undefined && iface !== null && iface.Port !== undefined
    readonly property bool hasAddress: iface !== undefined && iface !== null && iface.Address !== undefined

    color: "transparent"
    border.width: 1
    border.color: MXStyle.textColor
    height: 90

    onIfaceChanged: refresh()

    function refresh() {
        textField(address).color = "black"
        textField(port).color = "black"
        var known = iface !== undefined && iface !== null
        address.text = known && iface.Address !== undefined ? String(iface.Address) : ""
        port.text = known && iface.Port !== undefined ? String(iface.Port) : ""
    }

    // The text field inside a labelled input, for its text colour.
    function textField(input) {
        for (var i = 0; i < input.children.length; ++i) {
            if (input.children[i].objectName === "field")
                return input.children[i]
        }
        return input
    }

    // Four groups of 0 to 255.
    function validAddress(text) {
        var groups = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.exec(text)
        if (!groups)
            return false
        for (var i = 1; i <= 4; ++i) {
            if (parseInt(groups[i], 10) > 255)
                return false
        }
        return true
    }

    // Stored once the server has answered; then the next write, if any.
    function write(name, value, next) {
        var key = page.selectedIF
        WebAPI.request(apiCall, { "interface": key, "name": name, "value": value }, function () {
            if (page.ifTable[key])
                page.ifTable[key][name] = value
            if (next)
                next()
        })
    }

    function apply() {
        address.finish()
        port.finish()
        var portNr = /^\d+$/.test(port.text) ? parseInt(port.text, 10) : NaN
        var portOk = !isNaN(portNr) && portNr >= 500 && portNr <= 65535
        var addressOk = !hasAddress || validAddress(address.text)
        textField(port).color = portOk ? "black" : "red"
        textField(address).color = addressOk ? "black" : "red"
        if (!portOk || !addressOk)
            return
        // The port last, after the address has been taken.
        var writePort = function () { write("Port", portNr) }
        if (hasAddress)
            write("Address", address.text, writePort)
        else
            writePort()
    }

    Text {
        objectName: "description"
        x: 6
        y: 6
        width: parent.width - 12
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        font.pixelSize: 16
        color: MXStyle.textColor
        text: box.iface && box.iface.Description !== undefined ? String(box.iface.Description) : ""
    }
    Row {
        visible: box.hasPort
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        x: 6
        spacing: 20
        VtTextInput {
            id: address
            objectName: "address"
            visible: box.hasAddress
            label: "IP Address"
            labelWidth: 80
            inputFieldSize: 180
            inputMask: "009.009.009.009;_"
        }
        VtTextInput {
            id: port
            objectName: "port"
            label: "Port"
            inputFieldSize: 90
            inputMask: "00999"
            inputMethodHints: Qt.ImhDigitsOnly
        }
        VtButton {
            objectName: "apply"
            text: " Apply "
            width: 64
            onClicked: box.apply()
        }
    }
}
