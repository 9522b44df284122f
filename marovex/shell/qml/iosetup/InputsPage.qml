import QtQuick 2.15
import ".."

// The data inputs of the server box: every input that is neither Modbus nor
// static, switched on and off, with its address and port.
InterfacePage {
    id: page
    readMethod: "getInputConfig"
    apiCall: "writeInputConfig"
    listTitle: "Inputs"
    boxTitle: "Configuration"
    acceptInterface: function (key, iface) {
        return key.indexOf("Modbus") !== 0 && !iface.hasOwnProperty("Static")
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 20
        text: "No selection possible."
        font.pixelSize: 18
        color: MXStyle.textColor
    }
}
