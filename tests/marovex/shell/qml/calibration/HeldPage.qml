import QtQuick 2.15
import "qrc:/"

// A page whose code runs while it is closed but still held: its own code,
// which waits in a box (pageBox.ask(), held as the program's pages hold
// theirs) and then writes, and a timer that writes at every tick. It lies in
// a folder of pages that the settings lock closes.
Rectangle {
    id: page
    objectName: "heldPage"
    width: 600
    height: 400
    color: "grey"

    property bool ticking: false
    property int ticks: 0

    function write(value) {
        WebAPI.request("writeValueConfig", { "valueID": 103, "name": "Name", "value": value })
    }

    MouseArea {
        objectName: "askThenWrite"
        anchors.fill: parent
        onClicked: {
            if (pageBox.ask("Write the name?"))
                page.write("Asked")
        }
    }
    Timer {
        interval: 10
        repeat: true
        running: page.ticking
        onTriggered: {
            page.ticks += 1
            page.write("Tick")
        }
    }
}
