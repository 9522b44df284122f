import QtQuick 2.15
import QtQuick.Controls 2.15

// The global display unit of seven kinds of quantity on the server box.
// Opening the page only reads; a unit is written when the user picks one.
Rectangle {
    id: page
    objectName: "unitsPage"
    width: 1000
    height: 620
    color: MXStyle.background

    // Label and data type id of each row.
    readonly property var typeList: [
        { "label": "Speed", "type": 1 }, { "label": "Distance", "type": 2 },
        { "label": "Depth", "type": 5 }, { "label": "Temperature", "type": 6 },
        { "label": "Baro. Pressure", "type": 8 }, { "label": "Force", "type": 13 },
        { "label": "Volume", "type": 27 }
    ]
    // Relative speed always follows speed.
    readonly property int relativeSpeedType: 26
    property var typeTable: ({})
    // The rows whose type the table has, built once "getDataType" answers.
    property var rows: []

    function buildRows(table) {
        var built = []
        for (var i = 0; i < typeList.length; ++i) {
            var entry = table[String(typeList[i].type)]
            if (entry === undefined || entry === null || typeof entry !== "object"
                    || !Array.isArray(entry.units)) {
                console.log("UnitsPage: no data type " + typeList[i].type + " (" + typeList[i].label
                            + ") on the server, row left out")
                continue
            }
            var units = []
            var current = 0
            for (var j = 0; j < entry.units.length; ++j) {
                var code = entry.units[j]
                var text = DataManager.unitName(code)
                units.push({ "text": text, "code": code })
                if (code === entry.Unit)
                    current = j
            }
            built.push({ "label": typeList[i].label, "type": typeList[i].type, "name": entry.type,
                         "units": units, "current": current })
        }
        // Emptied first: rows equal to those shown would not be made again,
        // and a pick the server did not take would stay shown.
        rows = []
        rows = built
    }

    function pick(row, index) {
        var unit = row.units[index]
        if (unit === undefined)
            return
        console.debug(row.name + " " + unit.text + " " + unit.code)
        // Not stored (the window's notice tells): the rows show what the
        // server holds.
        var reread = function () { load() }
        WebAPI.request("writeDataType", { "typeID": row.type, "name": "Unit", "value": unit.code }, null, true, reread)
        if (row.type === 1)
            WebAPI.request("writeDataType", { "typeID": relativeSpeedType, "name": "Unit", "value": unit.code },
                           null, true, reread)
    }

    function load() {
        WebAPI.request("getDataType", null, function (result) {
            if (result === null || typeof result !== "object") {
                console.log("UnitsPage: getDataType answered no table")
                return
            }
            typeTable = result
            buildRows(result)
        })
    }

    Component.onCompleted: load()

    Text {
        x: box.x
        y: box.y - 23
        text: "Global Unit Selection"
        font.pixelSize: 20
        color: MXStyle.textColor
    }
    Rectangle {
        id: box
        x: 20
        y: 50
        width: 580
        height: 420
        color: "transparent"
        border.width: 1
        border.color: MXStyle.textColor

        Column {
            x: 20
            y: 20
            spacing: 18
            Repeater {
                model: page.rows
                Row {
                    spacing: 20
                    Text {
                        width: 250
                        height: 40
                        verticalAlignment: Text.AlignVCenter
                        text: modelData.label
                        font.pixelSize: 26
                        color: MXStyle.textColor
                    }
                    ComboBox {
                        objectName: "unit_" + modelData.type
                        width: 250
                        height: 40
                        font.pixelSize: 26
                        textRole: "text"
                        model: modelData.units
                        currentIndex: modelData.current
                        onActivated: page.pick(modelData, index)
                    }
                }
            }
        }
    }
    Text {
        x: box.x
        y: box.y + box.height + 20
        width: box.width
        height: page.height - y - 30
        wrapMode: Text.WordWrap
        font.pixelSize: 18
        color: MXStyle.textColor
        text: "Units selected for the above quantities have a global effect on all data Values for display and "
              + "output to external equipment.\n\nWhen individual values are set to another unit of measure "
              + "they will not be affected and stay as configured. To make them follow the global setting "
              + "again, change the individual value unit back to \"Global\"."
    }
}
