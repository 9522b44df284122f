import QtQuick 2.15
import QtQuick.Controls 2.15
import QtGraphicalEffects 1.15
import ".."
import "../utils"
import VtInterpolator 1.0

// The 3-D boatspeed correction table: the correction over boat speed and heel
// as a surface and a sortable list, and the difference between speed over
// ground and boat speed offered as a new point at the current speed and heel.
Rectangle {
    id: page
    property string pageTitle: "3D Boatspeed calibration assistant"
    property var calPointList: []
    property string lastSort: "x"
    property bool lastDir: true
    // Set once per update: both values read together, so that the chart
    // never gets a difference of one new and one old value.
    property real _diffValue: DataManager.getValue(104) - DataManager.getValue(1349)
    readonly property var speedConfig: DataManager.getConfig(103)
    // The text of the last failed write, empty once a write got through.
    property string writeError: ""
    property alias interpolator: surfaceInterpolator
    property alias plot: surfacePlot
    property alias link: tableLink
    property alias popup: popup

    color: MXStyle.background

    Connections {
        target: DataManager
        function onUpdateData() {
            page._diffValue = DataManager.getValue(104) - DataManager.getValue(1349)
        }
    }

    on_DiffValueChanged: _showDiff()
    onSpeedConfigChanged: _showDiff()

    function _showDiff() {
        var value = DataManager.doConversion(_diffValue, speedConfig.Unit)
        chart.updateValue(value)
        newPointButton.text = isNaN(value) ? "- -" : value.toFixed(2)
    }

    function makePointList() {
        calPointList = []
        tableLink.reload()
    }

    // A point whose speed, heel or correction is no number can be neither
    // drawn nor edited: it is left out of the list too.
    function _isPoint(p) {
        return typeof p.x === "number" && typeof p.y === "number" && typeof p.z === "number"
                && isFinite(p.x) && isFinite(p.y) && isFinite(p.z)
    }

    function _showPoints(result) {
        calPointList = result.filter(_isPoint)
        if (calPointList.length !== result.length)
            console.log("BS points: " + (result.length - calPointList.length)
                        + " points skipped (boat speed, heel and correction must be numbers)")
        surfaceInterpolator.clear()
        var speedMin = 0, speedMax = 0, heelMin = -15, heelMax = 15
        for (var i = 0; i < calPointList.length; i++) {
            var p = calPointList[i]
            surfaceInterpolator.addPoint(Qt.vector3d(p.x, p.y, p.z))
            speedMin = Math.min(speedMin, p.x)
            speedMax = Math.max(speedMax, p.x)
            heelMin = Math.min(heelMin, p.y)
            heelMax = Math.max(heelMax, p.y)
        }
        surfacePlot.sampleXMin = Math.floor(speedMin)
        surfacePlot.sampleXMax = Math.ceil(speedMax)
        surfacePlot.sampleZMin = Math.floor(heelMin)
        surfacePlot.sampleZMax = Math.ceil(heelMax)
        surfaceInterpolator.interpolate()
        console.log("IP type " + surfaceInterpolator.type)
        console.log("IP ready " + surfaceInterpolator.ready)
        surfacePlot.generateSurface(function (speed, heel) { return surfaceInterpolator.getValue(speed, heel) })
    }

    function dynamicSort(key) {
        var order = 1
        if (key.charAt(0) === "-") {
            order = -1
            key = key.substr(1)
        }
        function cmp(a, b) {
            return a < b ? -1 : (a > b ? 1 : 0)
        }
        return function (a, b) {
            if (key === "x")
                return order * cmp(a.x, b.x) || cmp(a.y, b.y)
            if (key === "y")
                return order * cmp(a.y, b.y) || cmp(a.x, b.x)
            return order * cmp(a[key], b[key])
        }
    }

    function sortPointList() {
        calPointList.sort(dynamicSort((lastDir ? "" : "-") + lastSort))
        pointModel.clear()
        for (var i = 0; i < calPointList.length; i++) {
            var p = calPointList[i]
            var changed = typeof p.changed === "number" ? new Date(p.changed * 1000) : null
            pointModel.append({
                                  "xx": String(p.x),
                                  "yy": String(p.y),
                                  "zz": String(p.z),
                                  "tt": changed ? changed.toLocaleString(Qt.locale("en-US"), "yyyy-MM-dd HH:mm:ss")
                                                : ""
                              })
        }
    }

    function sortBy(key, ascending) {
        lastSort = key
        lastDir = ascending
        sortPointList()
    }

    function _number(text) {
        return tableLink.parseNumber(text)
    }

    function proposePoint() {
        if (isNaN(_diffValue))
            return
        var speed = DataManager.getValue(1349)
        var heel = DataManager.getValue(139)
        popup.openWith(false, -1,
                       isNaN(speed) ? "0" : DataManager.doConversion(speed, 12).toFixed(1),
                       isNaN(heel) ? "0" : DataManager.doConversion(heel, 3).toFixed(0),
                       DataManager.doConversion(_diffValue, 12).toFixed(2))
    }

    function openAdd() {
        popup.openWith(false, -1, "", "", "")
    }

    function openChange(index) {
        var p = calPointList[index]
        if (!p)
            return
        popup.openWith(true, index, String(p.x), String(p.y), String(p.z))
    }

    // The popup's right half: writes the point of the fields; a changed
    // position writes the new point, then deletes the old one.
    function commitPoint() {
        inputX.finish()
        inputY.finish()
        inputZ.finish()
        var x = _number(inputX.text)
        var y = _number(inputY.text)
        var z = _number(inputZ.text)
        if (x === null || z === null || isNaN(x) || isNaN(z) || (y !== null && isNaN(y))) {
            console.log("BS point: not a number, nothing written")
            return false
        }
        if (y === null)
            y = 0
        var writes = [{ "params": { "x": x, "y": y, "z": z, "note": null }, "log": "Data updated: " }]
        var old = popup.changeMode ? calPointList[popup.index] : null
        if (old && (old.x !== x || old.y !== y))
            writes.push({ "params": { "x": old.x, "y": old.y }, "log": "Point deleted @ " + popup.index + ": " })
        writeError = ""
        tableLink.write(writes)
        popup.close()
        return true
    }

    // The popup's left half: deletes the point as it was loaded, or cancels.
    function dismissPoint() {
        var old = popup.changeMode ? calPointList[popup.index] : null
        if (old) {
            writeError = ""
            tableLink.write([{ "params": { "x": old.x, "y": old.y }, "log": "Point deleted @ " + popup.index + ": " }])
        }
        popup.close()
    }

    Component.onCompleted: makePointList()

    CorrectionTableLink {
        id: tableLink
        type: "BS"
        onPointsLoaded: {
            console.log("BS points: " + JSON.stringify(points, null, 4))
            page._showPoints(points)
            page.sortPointList()
        }
        onNoPoints: {
            console.log("BS points: null")
            page.calPointList = []
            page.sortPointList()
        }
        failuresShown: true
        onWriteFailed: page.writeError = "Point not stored"
    }

    VtInterpolator {
        id: surfaceInterpolator
        type: VtInterpolator.BSTable
    }

    ListModel {
        id: pointModel
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 10
        height: 35
        text: page.pageTitle
        textFormat: Text.PlainText
        color: MXStyle.textColor
        font.pixelSize: 24
    }

    Rectangle {
        id: view
        objectName: "view"
        property bool fullScreen: false
        x: fullScreen ? 0 : 20
        y: fullScreen ? 0 : 50
        width: fullScreen ? page.width : page.width - 60 - 390
        height: fullScreen ? page.height : page.height * 0.45
        z: 1
        color: "lightgrey"
        border.color: MXStyle.textColor

        SurfacePlot3D {
            id: surfacePlot
            objectName: "plot"
            anchors.fill: parent
            anchors.margins: 1
            labelX: "Boatspeed"
            labelY: "Offset"
            labelZ: "Heel"
            labelFormat: "@yLabel Offset at Boatspeed @xLabel and Heel @zLabel"
            dayMode: MXStyle.dayNight
        }

        Image {
            objectName: "fullScreenButton"
            width: 40
            height: 40
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            source: view.fullScreen ? "../images/ExitFullScreen.png" : "../images/FullScreen.png"
            MouseArea {
                anchors.fill: parent
                onClicked: view.fullScreen = !view.fullScreen
            }
        }
    }

    StripChart {
        id: chart
        objectName: "chart"
        anchors.left: parent.left
        anchors.leftMargin: 20
        y: 50 + page.height * 0.45 + 20
        width: page.width - 60 - 390
        height: Math.max(0, valueRow.y - 20 - y)
        color: "grey"
        border.color: MXStyle.textColor
        config: page.speedConfig
    }

    Rectangle {
        id: listBox
        anchors.right: parent.right
        anchors.rightMargin: 20
        y: 50
        width: 390
        height: page.height * 0.45 + 20 + chart.height
        color: "transparent"
        border.color: MXStyle.textColor

        Row {
            id: headerRow
            x: 1
            y: 1
            HeaderButton {
                objectName: "sortX"
                width: 64
                text: "BS"
                onClicked: page.sortBy("x", upDown)
            }
            Rectangle { width: 1; height: 40; color: MXStyle.tableSeparator }
            HeaderButton {
                objectName: "sortY"
                width: 65
                text: "Heel"
                onClicked: page.sortBy("y", upDown)
            }
            Rectangle { width: 1; height: 40; color: MXStyle.tableSeparator }
            HeaderButton {
                objectName: "sortZ"
                width: 65
                text: "Corr"
                onClicked: page.sortBy("z", upDown)
            }
            Rectangle { width: 1; height: 40; color: MXStyle.tableSeparator }
            HeaderButton {
                objectName: "sortChanged"
                width: listBox.width - 2 - 64 - 65 - 65 - 3
                text: "Entered on"
                onClicked: page.sortBy("changed", upDown)
            }
        }

        ListView {
            id: listView
            objectName: "pointList"
            anchors.top: headerRow.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 1
            clip: true
            model: pointModel
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AlwaysOn
            }
            delegate: Rectangle {
                objectName: "row_" + index
                width: listView.width
                height: 40
                color: rowMouse.pressed ? "blue" : "transparent"
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    Repeater {
                        model: [xx, yy, zz]
                        Text {
                            width: 65
                            horizontalAlignment: Text.AlignRight
                            text: modelData + " "
                            color: MXStyle.textColor
                            font.pixelSize: 18
                        }
                    }
                    Text {
                        objectName: "changed"
                        width: listView.width - 3 * 65
                        horizontalAlignment: Text.AlignRight
                        text: tt + "  "
                        color: MXStyle.textColor
                        font.pixelSize: 18
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: MXStyle.tableSeparator
                }
                MouseArea {
                    id: rowMouse
                    anchors.fill: parent
                    onClicked: page.openChange(index)
                }
            }
        }

        Image {
            objectName: "addPoint"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 5
            width: 42
            height: 42
            source: "../images/plus.png"
            layer.enabled: true
            layer.effect: ColorOverlay {
                color: MXStyle.dayNight ? "#60FFFFFF" : "#C0FFFFFF"
            }
            MouseArea {
                anchors.fill: parent
                onClicked: page.openAdd()
            }
        }
    }

    Row {
        id: valueRow
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 20
        anchors.bottomMargin: 10
        height: page.height * 0.1
        spacing: 20
        Repeater {
            model: [139, 1349, 104]
            ValueElement {
                width: 180
                height: valueRow.height
                valueId: modelData
                showUnderline: false
                color: MXStyle.background
                border.color: MXStyle.textColor
            }
        }
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            source: "../images/delta.png"
        }
        VtButton {
            id: newPointButton
            objectName: "newPoint"
            anchors.verticalCenter: parent.verticalCenter
            width: 95
            height: valueRow.height
            text: "- -"
            font.pixelSize: 32
            font.bold: true
            onClicked: page.proposePoint()
        }
        Text {
            objectName: "writeError"
            anchors.verticalCenter: parent.verticalCenter
            text: page.writeError
            color: "red"
            font.pixelSize: 22
        }
    }

    Popup {
        id: popup
        objectName: "pointPopup"
        property int index: -1
        property bool changeMode: false

        function openWith(change, index, x, y, z) {
            changeMode = change
            popup.index = index
            inputX.text = x
            inputY.text = y
            inputZ.text = z
            open()
        }

        parent: page
        modal: true
        width: popupTitle.width + 30
        height: popupTitle.height + inputs.height + footer.height + 70
        x: page.width / 3 - width / 2
        y: page.height / 2 - height / 2
        onClosed: Qt.inputMethod.hide()
        background: Rectangle {
            radius: 10
            color: MXStyle.menuBackground
            border.color: MXStyle.textColor
        }

        Text {
            id: popupTitle
            y: 50 - popup.topPadding
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Adding calibration point:"
            font.pixelSize: 22
            font.bold: true
            color: MXStyle.textColor
        }
        Column {
            id: inputs
            anchors.top: popupTitle.bottom
            anchors.topMargin: 20
            anchors.left: parent.left
            anchors.leftMargin: 20 - popup.leftPadding
            spacing: 10
            VtTextInput {
                id: inputX
                objectName: "inputX"
                width: 190
                height: 40
                labelWidth: 90
                label: "Boat Speed"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
            }
            VtTextInput {
                id: inputY
                objectName: "inputY"
                width: 190
                height: 40
                labelWidth: 90
                label: "Heel"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
            }
            VtTextInput {
                id: inputZ
                objectName: "inputZ"
                width: 190
                height: 40
                labelWidth: 90
                label: "Correction"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
            }
        }
        Rectangle {
            id: footer
            anchors.top: inputs.bottom
            anchors.topMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            width: popupTitle.width
            height: 50
            color: "#4D4D4D"
            Rectangle {
                width: parent.width
                height: 1
                color: "#080808"
            }
            Rectangle {
                x: parent.width / 2
                width: 1
                height: parent.height
                color: "#080808"
            }
            Text {
                objectName: "leftText"
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: -parent.width / 4
                text: popup.changeMode ? "delete" : "cancel"
                font.pixelSize: 24
                color: MXStyle.highlitedText
            }
            Text {
                objectName: "rightText"
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: parent.width / 4
                text: popup.changeMode ? "update" : "add"
                font.pixelSize: 24
                color: MXStyle.highlitedText
            }
            MouseArea {
                objectName: "footerArea"
                anchors.fill: parent
                onClicked: {
                    if (mouse.x < width / 2)
                        page.dismissPoint()
                    else
                        page.commitPoint()
                }
            }
        }
    }
}
