import QtQuick 2.15
import QtQuick.Controls 2.15
import QtGraphicalEffects 1.15
import ".."
import "../utils"

// A one-dimensional calibration table: a plot of the points, the sorted point
// list, a pop-up that adds, changes and deletes one point, and "Save Table".
// The embedding page loads the points (calPointList, then makePointList())
// and receives them back through saveFunction.
Rectangle {
    id: editor

    property string pageTitle: "2D calibration table assistant"
    property string xHeader: "X"
    property string yHeader: "Y"
    property string xLabel: ""
    property string yLabel: ""
    property var saveFunction
    property var calPointList: []
    property bool pointListChanged: false
    property bool pointListMinimumPoints: false
    property bool allowUserPoints: true
    property real tableWidth: 360
    property real viewSpacing: 0
    // False until the embedding page has read the table from the server:
    // nothing may then be added or saved over the stored table.
    property bool tableRead: true
    // Counts the user's edits, so that a save's late reply clears
    // pointListChanged only when nothing was edited since.
    property int editCount: 0
    // Optional: function(point) giving the point to keep for a committed one.
    property var pointFilter: null

    color: MXStyle.background

    function makePointList() {
        console.log("2D points: " + JSON.stringify(calPointList))
        var minX = Infinity, maxX = -Infinity, minY = Infinity, maxY = -Infinity
        for (var i = 0; i < calPointList.length; ++i) {
            minX = Math.min(minX, calPointList[i].x)
            maxX = Math.max(maxX, calPointList[i].x)
            minY = Math.min(minY, calPointList[i].y)
            maxY = Math.max(maxY, calPointList[i].y)
        }
        if (calPointList.length === 0) {
            // Nothing to span: a unit range rather than ±Infinity.
            minX = 0; maxX = 1; minY = 0; maxY = 1
        }
        plot.minX = Math.floor(minX)
        plot.maxX = Math.ceil(maxX)
        plot.minY = Math.floor(minY)
        plot.maxY = Math.ceil(maxY)
        sortPointList()
        plot.points = calPointList
        plot.update()
        pointListMinimumPoints = calPointList.length >= 2
    }

    function sortPointList() {
        calPointList.sort(dynamicSort("x"))
        pointList.clear()
        for (var i = 0; i < calPointList.length; ++i)
            pointList.append({ "xx": calPointList[i].x, "yy": calPointList[i].y })
    }

    function dynamicSort(sortProperty) {
        console.log("Sorting on: " + sortProperty)
        var order = 1
        if (sortProperty.charAt(0) === "-") {
            order = -1
            sortProperty = sortProperty.substr(1)
        }
        return function (a, b) {
            var result = a[sortProperty] < b[sortProperty] ? -1 : a[sortProperty] > b[sortProperty] ? 1 : 0
            return result * order
        }
    }

    // The number a pop-up text stands for, or NaN for empty, non-numeric or
    // non-finite text.
    function _number(text) {
        var t = String(text).trim()
        if (t === "")
            return NaN
        var n = Number(t)
        return isFinite(n) ? n : NaN
    }

    function _markEdited() {
        pointListChanged = true
        editCount += 1
    }

    // The pop-up's right half: adds or changes the point; false leaves the
    // pop-up open for correction.
    function commitPoint() {
        inputX.finish()
        inputY.finish()
        var x = _number(popup.inpX)
        var y = _number(popup.inpY)
        if (isNaN(x) || isNaN(y))
            return false
        for (var i = 0; i < calPointList.length; ++i) {
            if (calPointList[i].x === x && !(popup.changeMode && i === popup.index)) {
                console.log("Point table: a point at x " + x + " is already in the table")
                return false
            }
        }
        var point = { "x": x, "y": y }
        if (typeof pointFilter === "function")
            point = pointFilter(point)
        if (popup.changeMode)
            calPointList[popup.index] = point
        else
            calPointList.push(point)
        _markEdited()
        makePointList()
        popup.close()
        return true
    }

    // The pop-up's left half: deletes the point being changed (where allowed)
    // or only closes.
    function dismissPoint() {
        if (popup.changeMode && allowUserPoints) {
            calPointList.splice(popup.index, 1)
            _markEdited()
            makePointList()
        }
        popup.close()
    }

    function openAdd() {
        popup.changeMode = false
        popup.index = -1
        popup.inpX = ""
        popup.inpY = ""
        popup.open()
    }

    function openChange(index) {
        console.log("Edit value started @ index: " + index)
        popup.inpX = String(calPointList[index].x)
        popup.inpY = String(calPointList[index].y)
        popup.index = index
        popup.changeMode = true
        popup.open()
    }

    ListModel {
        id: pointList
    }

    Text {
        id: title
        objectName: "title"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 15
        height: 37
        font.pixelSize: 24
        color: MXStyle.textColor
        text: editor.pageTitle
        textFormat: Text.PlainText
    }

    Rectangle {
        id: plotArea
        x: 20
        y: 60
        width: editor.width - 60 - editor.tableWidth
        height: editor.height - 80 - editor.viewSpacing
        color: "lightgrey"
        border.color: MXStyle.textColor

        LinePlot2D {
            id: plot
            objectName: "plot"
            anchors.fill: parent
            anchors.margins: 1
            labelX: editor.xLabel
            labelY: editor.yLabel
        }
        Text {
            objectName: "notRead"
            anchors.centerIn: parent
            visible: !editor.tableRead
            text: "Table not read from the server"
            font.pixelSize: 22
            color: "red"
        }
    }

    Rectangle {
        id: listBox
        anchors.right: parent.right
        anchors.rightMargin: 20
        y: 61
        width: editor.tableWidth
        height: saveButton.y - 20 - y
        color: "transparent"
        border.color: MXStyle.textColor

        Row {
            id: headerRow
            x: 1
            y: 1
            HeaderButton {
                width: listBox.width / 2 - 1
                sortable: false
                text: editor.xHeader
            }
            Rectangle {
                width: 1
                height: 40
                color: MXStyle.tableSeparator
            }
            HeaderButton {
                width: listBox.width / 2 - 2
                sortable: false
                text: editor.yHeader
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
            model: pointList
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AlwaysOn
            }
            delegate: Rectangle {
                objectName: "row_" + index
                width: listView.width
                height: 40
                color: rowMouse.pressed ? "blue" : "transparent"
                Text {
                    objectName: "x"
                    width: parent.width / 2 - 1
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    text: xx + " "
                    color: MXStyle.textColor
                    font.pixelSize: 18
                }
                Text {
                    objectName: "y"
                    x: parent.width / 2
                    width: parent.width / 2 - 1
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    text: yy + " "
                    color: MXStyle.textColor
                    font.pixelSize: 18
                }
                Rectangle {
                    x: parent.width / 2 - 1
                    width: 1
                    height: parent.height
                    color: MXStyle.tableSeparator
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
                    onClicked: editor.openChange(index)
                }
            }
        }

        Image {
            id: plus
            objectName: "addPoint"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 5
            width: 40
            height: 40
            source: "qrc:/images/plus.png"
            visible: editor.allowUserPoints
            enabled: editor.tableRead
            opacity: enabled ? 1 : 0.3
            layer.enabled: true
            layer.effect: ColorOverlay {
                color: MXStyle.dayNight ? "#60FFFFFF" : "#C0FFFFFF"
            }
            MouseArea {
                anchors.fill: parent
                onClicked: editor.openAdd()
            }
        }
    }

    VtButton {
        id: saveButton
        objectName: "saveTable"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        width: 120
        height: 40
        text: "Save Table"
        enabled: editor.tableRead && editor.pointListChanged && editor.pointListMinimumPoints
        onClicked: {
            if (typeof editor.saveFunction === "function")
                editor.saveFunction(editor.calPointList)
        }
    }

    Popup {
        id: popup
        objectName: "pointPopup"
        property string inpX: ""
        property string inpY: ""
        property int index: -1
        property bool changeMode: false

        parent: editor
        modal: true
        width: popupTitle.width + 60
        height: popupTitle.height + inputs.height + footer.height + 70
        x: editor.width / 3 - width / 2
        y: editor.height / 2 - height / 2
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
            anchors.leftMargin: 20
            spacing: 10
            VtTextInput {
                id: inputX
                objectName: "inputX"
                width: 240
                height: 40
                labelWidth: 120
                label: editor.xHeader
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                enabled: editor.allowUserPoints
                text: popup.inpX
                onTextChanged: popup.inpX = text
            }
            VtTextInput {
                id: inputY
                objectName: "inputY"
                width: 240
                height: 40
                labelWidth: 120
                label: editor.yHeader
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                text: popup.inpY
                onTextChanged: popup.inpY = text
            }
        }
        Rectangle {
            id: footer
            anchors.top: inputs.bottom
            anchors.topMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            width: popup.width - 30
            height: 60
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
                text: popup.changeMode && editor.allowUserPoints ? "delete" : "cancel"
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
                        editor.dismissPoint()
                    else
                        editor.commitPoint()
                }
            }
        }
    }
}
