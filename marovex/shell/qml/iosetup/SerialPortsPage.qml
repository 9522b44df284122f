import QtQuick 2.15
import QtQuick.Controls 2.15
import ".."

// The modes of the Q9 device's two serial ports. A mode is shown as the
// server holds it: a pick is written, and shown once the server has answered.
Rectangle {
    id: page
    color: MXStyle.background

    property var mode1: undefined
    property var mode2: undefined

    readonly property var port1Modes: [
        { "text": "NMEA0183", "mode": 0 },
        { "text": "Seatalk", "mode": 4 },
        { "text": "Nexus FDX", "mode": 5 },
        { "text": "NMEA0183-HS", "mode": 6 }
    ]
    readonly property var port2Modes: [
        { "text": "NMEA0183", "mode": 0 },
        { "text": "B&G Fastnet", "mode": 1 },
        { "text": "NMEA0183-HS", "mode": 2 }
    ]

    // The list index of a mode (the same number and type), else the first.
    function indexOf(modes, mode) {
        for (var i = 0; i < modes.length; ++i) {
            if (modes[i].mode === mode)
                return i
        }
        return 0
    }

    function readPort(portNr) {
        WebAPI.request("getQ9PortMode", { "portNr": portNr }, function (result) {
            if (portNr === 1) {
                mode1 = result
                port1.currentIndex = indexOf(port1Modes, result)
            } else {
                mode2 = result
                port2.currentIndex = indexOf(port2Modes, result)
            }
        })
    }

    function writePort(portNr, modes, box, index) {
        var mode = modes[index].mode
        // Until the server has taken it, the box shows what the server holds.
        box.currentIndex = indexOf(modes, portNr === 1 ? mode1 : mode2)
        WebAPI.request("writeQ9PortMode", { "portNr": portNr, "mode": mode }, function () {
            if (portNr === 1)
                mode1 = mode
            else
                mode2 = mode
            box.currentIndex = index
        })
    }

    Component.onCompleted: {
        readPort(1)
        readPort(2)
    }

    Text {
        id: intro
        x: 40
        y: 40
        text: "Set the modes in which the serial ports of your Q9 should operate with:"
        font.pixelSize: 20
        color: MXStyle.textColor
    }
    ComboBox {
        id: port1
        objectName: "port1Mode"
        x: 240
        anchors.top: intro.bottom
        anchors.topMargin: 60
        width: 270
        font.pixelSize: 24
        textRole: "text"
        model: page.port1Modes
        onActivated: page.writePort(1, page.port1Modes, port1, index)
    }
    Text {
        anchors.right: port1.left
        anchors.rightMargin: 20
        anchors.verticalCenter: port1.verticalCenter
        text: "Port 1 Mode"
        font.pixelSize: 24
        color: MXStyle.textColor
    }
    ComboBox {
        id: port2
        objectName: "port2Mode"
        x: 240
        anchors.top: port1.bottom
        anchors.topMargin: 60
        width: 270
        font.pixelSize: 24
        textRole: "text"
        model: page.port2Modes
        onActivated: page.writePort(2, page.port2Modes, port2, index)
    }
    Text {
        anchors.right: port2.left
        anchors.rightMargin: 20
        anchors.verticalCenter: port2.verticalCenter
        text: "Port 2 Mode"
        font.pixelSize: 24
        color: MXStyle.textColor
    }
}
