import QtQuick 2.15
import ".."
import "../utils"

// The compass: style, pointer, texts, turn bar, and the heading value that
// all compasses share.
ElementMenuPage {
    id: page
    property var config: ({
        "Name": "Empty", "ValueID": -1, "Mode": "--", "Needle": "--", "Text_HDG": true,
        "Text_String": false, "overwrite_hdg": false, "turnBarOn": false, "turnBarRes": "FULL"
    })
    heading: "Compass Settings"

    onConfigChanged: {
        mode.index = config["Mode"] === "modern" ? 0 : 1
        needle.index = config["Needle"] === "static" ? 0 : 1
    }
    Component.onCompleted: {
        mode.index = config["Mode"] === "modern" ? 0 : 1
        needle.index = config["Needle"] === "static" ? 0 : 1
    }

    ListModel {
        id: modes
        ListElement { text: "modern" }
        ListElement { text: "pirates" }
    }
    ListModel {
        id: needles
        ListElement { text: "static" }
        ListElement { text: "dynamic" }
    }

    Item {
        width: page.column.width
        height: 30
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Style"
            color: MXStyle.textColor
            font.pixelSize: 18
        }
        VtListSpin {
            id: mode
            objectName: "Mode"
            width: 140
            height: 30
            anchors.right: parent.right
            model: modes
            onClicked: if (index >= 0) page.writeNewConfigValue("Mode", modes.get(index).text)
        }
    }
    Item {
        width: page.column.width
        height: 30
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Pointer"
            color: MXStyle.textColor
            font.pixelSize: 18
        }
        VtListSpin {
            id: needle
            objectName: "Needle"
            width: 140
            height: 30
            anchors.right: parent.right
            model: needles
            onClicked: if (index >= 0) page.writeNewConfigValue("Needle", needles.get(index).text)
        }
    }
    VtCheckBox {
        objectName: "Text_HDG"
        text: "Heading Number"
        checked: page.config["Text_HDG"] === true
        onClicked: page.writeNewConfigValue("Text_HDG", checked)
    }
    VtCheckBox {
        objectName: "Text_String"
        text: "Heading Text"
        checked: page.config["Text_String"] === true
        onClicked: page.writeNewConfigValue("Text_String", checked)
    }
    VtCheckBox {
        objectName: "turnBarOn"
        text: "Show Turn Bar"
        checked: page.config["turnBarOn"] === true
        onClicked: page.writeNewConfigValue("turnBarOn", checked)
    }
    VtCheckBox {
        objectName: "turnBarRes"
        text: "Turn Bar X 10"
        checked: page.config["turnBarRes"] === "ONETENTH"
        onClicked: page.writeNewConfigValue("turnBarRes", checked ? "ONETENTH" : "FULL")
    }
    VtCheckBox {
        objectName: "overwrite_hdg"
        text: "alt HDG"
        checked: page.config["overwrite_hdg"] === true
        onClicked: page.writeGlobal("Compass", "overwrite_hdg", checked)
    }
    Item {
        width: page.column.width
        height: valueButton.height
        ValueButton {
            id: valueButton
            page: page
            anchors.right: parent.right
            visible: page.config["overwrite_hdg"] === true
            text: page.config["Name"] === undefined ? "" : String(page.config["Name"])
            selectedValueID: page.config["ValueID"] === undefined ? -1 : page.config["ValueID"]
            onChosen: page.writeGlobal("Compass", "ValueID", id)
        }
    }
}
