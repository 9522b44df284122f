import QtQuick 2.15
import ".."
import "../utils"

// The telltale: where it is mounted and the port and starboard telltale
// values.
ElementMenuPage {
    id: page
    property var config: ({ "Title": "", "PortID": 0, "StbID": 0 })
    property string pickedKey: "PortID"
    heading: "Telltale Settings"
    leftMargin: 25
    rightMargin: 25

    // Only the telltale states: odd ids from 1501 to 1531.
    function telltaleFilter(id) {
        return id > 1500 && id < 1532 && id % 2 === 1
    }
    function nameOf(key) {
        var id = config[key]
        if (id === undefined || id === null || id === 0)
            return "NOT SELECTED"
        return String(DataManager.getConfig(id)["Name"])
    }
    function pick(key) {
        pickedKey = key
        picker.selectedValueID = config[key] === undefined ? -1 : config[key]
        picker.openPicker()
    }

    Text {
        text: "Mounting Position (Title)"
        color: MXStyle.textColor
        font.pixelSize: 18
    }
    VtTextInput {
        objectName: "Title"
        width: page.column.width - 70
        height: 55
        text: page.config["Title"] === undefined ? "" : String(page.config["Title"])
        onEditingFinished: page.writeNewConfigValue("Title", text)
    }
    Text {
        text: "Port Telltale"
        color: MXStyle.textColor
        font.pixelSize: 18
    }
    VtButton {
        objectName: "PortID"
        text: page.nameOf("PortID")
        textFormat: Text.PlainText
        onClicked: page.pick("PortID")
    }
    Text {
        text: "Starboard Telltale"
        color: MXStyle.textColor
        font.pixelSize: 18
    }
    VtButton {
        objectName: "StbID"
        text: page.nameOf("StbID")
        textFormat: Text.PlainText
        onClicked: page.pick("StbID")
    }
    ValueButton {
        id: picker
        page: page
        visible: false
        valueIDFilter: page.telltaleFilter
        onChosen: page.writeNewConfigValue(page.pickedKey, id)
    }
}
