import QtQuick 2.15
import QtQuick.Controls 2.15
import ".."
import "../utils"
import WindTableModel 1.0

// The free table of an advanced wind correction page: one row per wind
// speed with up to six (angle, correction) pairs, a "+" over the speed
// column that adds a row, and every edited point written through the page's
// link.
Item {
    id: editor
    property CorrectionTableLink link
    property alias tableModel: windModel
    property alias tableView: tableView
    property alias rowPopup: rowPopup

    function _cellText(row, column, display) {
        return column === 0 && row > 0 ? String(display) + " kn" : String(display)
    }

    function showPoints(points) {
        windModel.setPointList(points)
    }

    WindTableModel {
        id: windModel
        onPointChanged: {
            var point = { "x": x, "y": y, "z": z === undefined ? null : z }
            editor.link.write([{ "params": point, "log": "Point changed: " }])
        }
    }

    TableView {
        id: tableView
        objectName: "tableView"
        anchors.fill: parent
        clip: true
        rowSpacing: 4
        columnSpacing: 4
        model: windModel
        columnWidthProvider: function (column) {
            return (tableView.width - 10 - columns * 4) / columns
        }
        onWidthChanged: forceLayout()
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
        }
        delegate: Cell {
            objectName: "cell_" + row + "_" + column
            implicitHeight: 36
            implicitWidth: 60
            value: editor._cellText(row, column, display)
            enabled: !heading
            color: heading ? (column % 2 === 1 ? "#e6f3e7" : "#f3f3f4") : "#b5b7bf"
            placeholderText: heading ? "" : column % 2 === 1 ? "deg" : editor.link.type === "TWA" ? "±deg" : "±kn"
            onCellChanged: {
                console.log("cell changed: r" + row + " c" + column + " v=" + value)
                var text = value.trim()
                // Editing wrote the text field, which ends its binding: the
                // cell follows the model again (a refused text shows the
                // stored value).
                value = Qt.binding(function () { return editor._cellText(row, column, display) })
                model.value = text
            }
        }
    }

    Image {
        objectName: "plusButton"
        width: 28
        height: 28
        y: 4
        x: (tableView.columnWidthProvider(0) - width) / 2
        source: "../images/plus.png"
        MouseArea {
            anchors.fill: parent
            onClicked: rowPopup.open()
        }
    }

    Popup {
        id: rowPopup
        objectName: "rowPopup"
        modal: true
        focus: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        padding: 0
        width: 360
        height: 170
        background: Rectangle {
            radius: 10
            border.color: MXStyle.textColor
            color: MXStyle.menuBackground
        }
        onClosed: Qt.inputMethod.hide()

        // add: the typed wind speed becomes a row (a text that is no
        // non-negative number adds nothing).
        function finish(add) {
            if (add) {
                var text = speedInput.text.replace(/,/g, ".")
                windModel.createRow(text)
            }
            close()
        }

        Text {
            x: 15
            y: 12
            text: "Add new row to table:"
            color: MXStyle.textColor
            font.pixelSize: 22
            font.bold: true
        }
        VtTextInput {
            id: speedInput
            objectName: "rowInput"
            x: 15
            y: 60
            width: 190
            height: 40
            label: "Wind Speed"
            labelWidth: 90
            inputFieldSize: 190 - 90
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 50
            color: "#4D4D4D"
            Rectangle { width: parent.width; height: 1; color: "#080808" }
            Rectangle { x: parent.width / 2; width: 1; height: parent.height; color: "#080808" }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 20
                text: "cancel"
                color: MXStyle.highlitedText
                font.pixelSize: 22
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                anchors.rightMargin: 20
                text: "add"
                color: MXStyle.highlitedText
                font.pixelSize: 22
            }
            MouseArea {
                objectName: "popupFooter"
                anchors.fill: parent
                onClicked: rowPopup.finish(mouse.x > width / 2)
            }
        }
    }
}
