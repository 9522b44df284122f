import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import "utils"

// The values page: a value is chosen by group and name, and its display
// name, unit, digits, colour and filter are changed on the server.
Rectangle {
    id: page
    objectName: "valueEdit"
    width: 1000
    height: 620

    property string selectedGroupName: ""
    property int selectedValueID: -1
    property var selectedValueDefinition: ({})
    property var selectedvalueConfig: defaultConfig()
    property var typeTable: ({})
    property var filterList: [
        { "text": "no filter", "alpha": 0.0 }, { "text": "0.5s", "alpha": 2.0 },
        { "text": "1s", "alpha": 1.0 }, { "text": "2s", "alpha": 0.5 },
        { "text": "3s", "alpha": 0.3333 }, { "text": "4s", "alpha": 0.25 },
        { "text": "5s", "alpha": 0.2 }, { "text": "6s", "alpha": 0.1667 },
        { "text": "7s", "alpha": 0.1428 }, { "text": "8s", "alpha": 0.125 },
        { "text": "9s", "alpha": 0.1111 }, { "text": "10s", "alpha": 0.1 },
        { "text": "20s", "alpha": 0.05 }, { "text": "30s", "alpha": 0.03333 }
    ]
    property color selectedValueColor: "#FFFFFF"

    property var _groups: []
    property var _values: []
    property string _valueName: ""
    property var _unitCodes: [] // beside the unit list's entries; the first, "Global", is null
    readonly property var _type: typeTable[String(selectedvalueConfig.Type)] || ({})
    readonly property var _boxBorder: MXStyle.dayNight ? "black" : "white"

    color: MXStyle.background

    function defaultConfig() {
        return {
            "Name": "",
            "Description": "",
            "Unit": 0,
            "Color": "grey",
            "Type": 0,
            "TrailingDigits": 1,
            "LeadingDigits": 0
        }
    }
    function _copy(object) {
        var copy = {}
        for (var key in object)
            copy[key] = object[key]
        return copy
    }
    // "#rrggbb" of a colour.
    function _colorText(c) {
        function hex(v) {
            var text = Math.round(v * 255).toString(16)
            return text.length < 2 ? "0" + text : text
        }
        return "#" + hex(c.r) + hex(c.g) + hex(c.b)
    }

    Component.onCompleted: {
        WebAPI.request("getValueGroups", null, function (groups) {
            _groups = Array.isArray(groups) ? groups : []
            groupList.currentIndex = -1
        })
        WebAPI.request("getDataType", null, function (types) {
            typeTable = (types !== null && typeof types === "object") ? types : ({})
        })
    }

    function chooseGroup(name) {
        selectedGroupName = name
        _values = []
        WebAPI.request("getGroupValues", { "group": name }, function (names) {
            _values = Array.isArray(names) ? names : []
            valueList.currentIndex = _values.indexOf(_valueName)
        })
    }

    function chooseValue(name) {
        _valueName = name
        WebAPI.request("findValueByName", { "name": name }, function (id) {
            if (typeof id === "number" && id > 0)
                selectedValueID = id
        })
    }

    onSelectedValueIDChanged: _loadValue(false)

    // keepTyped: a name the user is typing (not the one last entered) stays
    // in its field.
    function _loadValue(keepTyped) {
        var id = selectedValueID
        if (id <= 0)
            return
        WebAPI.request("getValueDefinition", { "valueID": id }, function (definition) {
            if (id !== selectedValueID || definition === null || typeof definition !== "object")
                return
            selectedValueDefinition = definition
            var config = _copy(DataManager.getConfig(id))
            selectedvalueConfig = config
            customNameInput.placeholderText = definition.Name || ""
            if (!(keepTyped && customNameInput.activeFocus && customNameInput.text !== _valueName))
                customNameInput.text = config.Name !== definition.Name ? (config.Name || "") : ""

            var units = (_type.units && Array.isArray(_type.units)) ? _type.units : []
            unitSpin.clear()
            unitSpin.append("Global")
            _unitCodes = [null].concat(units)
            for (var i = 0; i < units.length; ++i)
                unitSpin.append(DataManager.unitName(units[i]))
            var unitIndex = units.indexOf(config.Unit)
            unitSpin.index = unitIndex >= 0 ? unitIndex + 1 : 0
            leadingDigitsSpin.value = config.LeadingDigits === undefined ? 0 : config.LeadingDigits
            precisionSpin.value = config.TrailingDigits === undefined ? 1 : config.TrailingDigits

            WebAPI.request("getValueUserChanges", { "valueID": id }, function (changes) {
                if (id !== selectedValueID)
                    return
                if (changes === null || typeof changes !== "object" || changes.Unit === undefined)
                    unitSpin.index = 0
                console.log("User changes: " + JSON.stringify(changes))
            })
            selectedValueColor = config.Color || "grey"

            filterSpin.clear()
            if (_type.Filtered === true) {
                for (var f = 0; f < filterList.length; ++f)
                    filterSpin.append(filterList[f].text)
                filterSpin.index = -1
                WebAPI.request("getValueFilter", { "valueID": id }, function (alpha) {
                    if (id !== selectedValueID)
                        return
                    filterSpin.index = -1
                    for (var k = 0; k < filterList.length; ++k) {
                        if (typeof alpha === "number" && Math.abs(filterList[k].alpha - alpha) < 0.001) {
                            filterSpin.index = k
                            break
                        }
                    }
                })
            }
        })
    }

    // Every change of the value's configuration: written to the server and
    // shown in the preview at once. Nothing is written while no value is chosen.
    function writeConfig(member, value, answered) {
        var id = selectedValueID
        if (id <= 0)
            return
        WebAPI.request("writeValueConfig", { "valueID": id, "name": member, "value": value }, function () {
            console.log("writeValueConfig: value " + member + " value: " + value)
            if (typeof answered === "function")
                answered()
        }, true, function () {
            page._showStored(id)
        })
        var config = _copy(selectedvalueConfig)
        config[member] = value
        selectedvalueConfig = config
    }

    // A write that failed (the window's notice tells the user): the value
    // is read again, so that the page shows what the box holds. One read at
    // a time; a write that fails meanwhile asks for one more once it ends.
    property bool _rereading: false
    property bool _rereadAgain: false
    function _showStored(id) {
        if (_rereading) {
            _rereadAgain = true
            return
        }
        _rereading = true
        DataManager.reloadDefinitionsThen(function (loaded) {
            page._rereading = false
            if (loaded && id === page.selectedValueID)
                page._loadValue(true)
            if (page._rereadAgain) {
                page._rereadAgain = false
                page._showStored(page.selectedValueID)
            }
        })
    }

    function nameEntered(text) {
        if (selectedValueID <= 0)
            return
        if (text === "") {
            _writeName(selectedValueDefinition.Name || "")
            return
        }
        var id = selectedValueID
        WebAPI.request("findValueByName", { "name": text }, function (found) {
            if (id !== selectedValueID)
                return
            // The value's own name is no clash.
            if (typeof found === "number" && found > 0 && found !== id) {
                nameClash.open()
                return
            }
            _writeName(text)
        })
    }
    function _writeName(name) {
        _valueName = name
        writeConfig("Name", name, function () {
            chooseGroup(selectedGroupName)
        })
    }

    // Lists ------------------------------------------------------------------
    Text {
        x: groupBox.x
        y: groupBox.y - 23
        text: "Groups"
        font.pixelSize: 20
        color: MXStyle.textColor
    }
    Rectangle {
        id: groupBox
        x: 20
        y: 30
        width: 200
        height: 300
        color: "transparent"
        border.color: page._boxBorder
        ListView {
            id: groupList
            objectName: "groupList"
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            currentIndex: -1
            model: page._groups
            delegate: ValueSelectDelegate {
                objectName: "group_" + modelData
                width: groupList.width
                text: modelData
                textColor: ListView.isCurrentItem ? "red" : MXStyle.textColor
                onClicked: {
                    groupList.currentIndex = index
                    page.chooseGroup(modelData)
                }
            }
        }
    }
    Text {
        x: valueBox.x
        y: valueBox.y - 23
        text: "Values"
        font.pixelSize: 20
        color: MXStyle.textColor
    }
    Rectangle {
        id: valueBox
        x: groupBox.x + groupBox.width + 20
        y: groupBox.y
        width: Math.max(100, appearance.x - 20 - x)
        height: groupBox.height
        color: "transparent"
        border.color: MXStyle.textColor
        ListView {
            id: valueList
            objectName: "valueList"
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            currentIndex: -1
            model: page._values
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AlwaysOn
            }
            delegate: ValueSelectDelegate {
                objectName: "value_" + modelData
                width: valueList.width
                text: modelData
                textColor: ListView.isCurrentItem ? "red" : MXStyle.textColor
                onClicked: {
                    valueList.currentIndex = index
                    page.chooseValue(modelData)
                }
            }
        }
    }

    // Description and name --------------------------------------------------
    Text {
        x: descriptionBox.x
        y: descriptionBox.y - 23
        text: "Description"
        font.pixelSize: 20
        color: MXStyle.textColor
    }
    Rectangle {
        id: descriptionBox
        x: 20
        y: groupBox.y + groupBox.height + 45
        width: valueBox.x + valueBox.width - 20
        height: 80
        color: "transparent"
        border.color: MXStyle.textColor
        Text {
            objectName: "description"
            anchors.fill: parent
            anchors.margins: 5
            wrapMode: Text.WordWrap
            font.italic: true
            font.pixelSize: 20
            color: MXStyle.textColor
            textFormat: Text.PlainText
            text: page.selectedValueDefinition.Description || page.selectedValueDefinition.Name || ""
        }
    }
    Text {
        x: nameBox.x
        y: nameBox.y - 23
        text: "Edit Name"
        font.pixelSize: 20
        color: MXStyle.textColor
    }
    Rectangle {
        id: nameBox
        x: 20
        y: descriptionBox.y + descriptionBox.height + 45
        width: descriptionBox.width
        height: 110
        color: "transparent"
        border.color: MXStyle.textColor
        Text {
            x: 15
            y: 15
            text: "Veltora Name :"
            font.pixelSize: 20
            color: MXStyle.textColor
        }
        Text {
            objectName: "factoryName"
            x: 180
            y: 15
            text: page.selectedValueDefinition.Name || ""
            textFormat: Text.PlainText
            font.pixelSize: 20
            color: MXStyle.textColor
        }
        Text {
            x: 15
            y: 62
            text: "Custom Name  :"
            font.pixelSize: 20
            color: MXStyle.textColor
        }
        VtTextInput {
            id: customNameInput
            objectName: "customNameInput"
            x: 180
            y: 57
            width: nameBox.width - 200
            inputFieldSize: nameBox.width - 200
            placeholderText: "Custom name"
            font.pixelSize: 20
            onEditingFinished: page.nameEntered(text)
        }
    }

    // Appearance -------------------------------------------------------------
    Rectangle {
        id: appearance
        anchors.right: parent.right
        anchors.rightMargin: 20
        y: 30
        width: 350
        height: nameBox.y + nameBox.height - y
        color: "transparent"
        border.color: MXStyle.textColor
        Text {
            x: 0
            y: -23
            text: "Appearance"
            font.pixelSize: 20
            color: MXStyle.textColor
        }
        Column {
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10
            Rectangle {
                x: 40
                width: parent.width - 80
                height: 100
                color: "transparent"
                border.color: MXStyle.textColor
                ValueElement {
                    id: preview
                    objectName: "preview"
                    anchors.fill: parent
                    anchors.margins: 1
                    valueId: page.selectedValueID
                    config: page.selectedvalueConfig
                    showUnderline: false
                }
            }
            Row45 {
                label: "Type"
                Text {
                    objectName: "typeName"
                    x: 150
                    anchors.verticalCenter: parent.verticalCenter
                    text: page._type.type || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    color: MXStyle.textColor
                }
            }
            Row45 {
                label: "Unit"
                visible: page._unitCodes.length > 2
                VtSpinBoxList {
                    id: unitSpin
                    objectName: "unitSpin"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 140
                    height: 30
                    onClicked: page.writeConfig("Unit", index > 0 ? page._unitCodes[index] : null)
                }
            }
            Row45 {
                label: "Leading Digits"
                VtSpinBox {
                    id: leadingDigitsSpin
                    objectName: "leadingDigitsSpin"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 140
                    height: 30
                    min: 0
                    max: 4
                    value: 0
                    onClicked: {
                        page.writeConfig("LeadingDigits", value)
                        page.writeConfig("LeadingZero", value > 0)
                    }
                }
            }
            Row45 {
                label: "Precision"
                VtSpinBox {
                    id: precisionSpin
                    objectName: "precisionSpin"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 140
                    height: 30
                    min: 0
                    max: 4
                    value: 1
                    onClicked: page.writeConfig("TrailingDigits", value)
                }
            }
            Row45 {
                label: "Color"
                VtButton {
                    objectName: "colorButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 140
                    height: 30
                    text: "New Color"
                    color: page.selectedValueColor
                    enabled: page.selectedValueID > 0
                    onClicked: {
                        colorDialog.color = page.selectedValueColor
                        colorDialog.open()
                    }
                }
            }
            Row45 {
                label: "Filter"
                visible: page._type.Filtered === true
                VtSpinBoxList {
                    id: filterSpin
                    objectName: "filterSpin"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 140
                    height: 30
                    onClicked: {
                        if (index >= 0 && page.selectedValueID > 0)
                            WebAPI.request("writeValueFilter", {
                                               "valueID": page.selectedValueID,
                                               "filter": page.filterList[index].alpha
                                           }, null, true, function () {
                                               page._showStored(page.selectedValueID)
                                           })
                    }
                }
            }
        }
    }

    ColorDialog {
        id: colorDialog
        objectName: "colorDialog"
        title: "Choose a color"
        modality: Qt.ApplicationModal
        onAccepted: {
            page.selectedValueColor = color
            page.writeConfig("Color", page._colorText(color))
        }
    }
    MessageDialog {
        id: nameClash
        objectName: "nameClash"
        title: "Name already exists"
        text: "A value with this name already exists.\nPlease choose a different one."
        icon: StandardIcon.Warning
        standardButtons: StandardButton.Ok
    }
}
