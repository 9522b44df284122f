import QtQuick 2.15
import QtQuick.Controls 2.15
import GlobalState 1.0
import "../utils"
import ".."

// The data outputs of the server box with the entries each transmits: flags
// switched on and off, or values picked for mapable outputs.
InterfacePage {
    id: page
    property var selectedMapedItem: undefined
    readonly property alias mappingModel: mappings

    readMethod: "getOutputConfig"
    apiCall: "writeOutputConfig"
    listTitle: "Outputs"
    boxTitle: "Transmitted Values"
    prepareTable: function (table) {
        delete table["undefined"]
        return table
    }
    acceptInterface: function (key, iface) {
        var gates = {
            "Expedition-User-UDP": "expedition-user-output",
            "NMEA2000-BandG": "nmea2000-bandg-output",
            "NMEA2000-Garmin": "nmea2000-garmin-output"
        }
        return !gates.hasOwnProperty(key) || GlobalState.supportsFeature(gates[key])
    }

    onSelectedIFChanged: makeMappingList()
    onInterfaceSwitched: makeMappingList()

    function asNumber(entry) {
        if (entry === true)
            return 1
        if (typeof entry === "number")
            return entry
        return 0
    }

    function makeMappingList() {
        mappings.clear()
        var iface = selectedIF !== "" ? ifTable[selectedIF] : undefined
        if (!iface || iface.Mapping === null || typeof iface.Mapping !== "object")
            return
        for (var key in iface.Mapping) {
            mappings.append({ "key": key, "data": asNumber(iface.Mapping[key]), "mapable": !!iface.Mapable,
                              "enabled": !!iface.Enabled })
        }
    }

    // Written, and shown once the server has taken it.
    function writeMapping(key, entry, value) {
        WebAPI.request("writeOutputMap", { "interface": key, "id": entry, "value": value }, function () {
            if (ifTable[key] && ifTable[key].Mapping)
                ifTable[key].Mapping[entry] = value
            if (selectedIF === key)
                makeMappingList()
        })
    }

    function pressMapping(entry) {
        var iface = ifTable[selectedIF]
        if (!iface || !iface.Mapping)
            return
        if (!iface.Mapable) {
            writeMapping(selectedIF, entry, iface.Mapping[entry] !== true)
            return
        }
        selectedMapedItem = entry
        var current = iface.Mapping[entry]
        picker.selectedValueID = typeof current === "number" ? current : -1
        picker.open()
    }

    ListModel {
        id: mappings
    }

    ListView {
        id: mappingList
        objectName: "mappingList"
        anchors.fill: parent
        anchors.margins: 1
        clip: true
        model: mappings
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
        }
        delegate: MappingListDelegate {
            width: mappingList.width - 12
            text: model.key
            color: model.enabled ? MXStyle.textColor : "grey"
            setValue: model.data
            onClicked: page.pressMapping(model.key)
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 20
        visible: mappings.count === 0
        text: "No selection possible."
        font.pixelSize: 18
        color: MXStyle.textColor
    }
    ValueSelectPopup {
        id: picker
        objectName: "valuePicker"
        parent: page
        deselectOption: true
        onClosed: {
            var id = picker.selectedValueID
            page.writeMapping(page.selectedIF, page.selectedMapedItem, id === -1 ? null : id)
        }
    }
}
