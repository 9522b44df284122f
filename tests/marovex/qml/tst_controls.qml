import QtQuick 2.15
import QtTest 1.2
import GlobalState 1.0
import "qrc:/utils"

Item {
    id: page
    width: 800
    height: 600

    Component {
        id: spinBox
        VtSpinBox {}
    }
    Component {
        id: listSpin
        VtListSpin {
            model: ListModel {
                ListElement { text: "a" }
                ListElement { text: "b" }
            }
        }
    }
    Component {
        id: toggleSwitch
        VtToggleSwitch {
            width: 120
            height: 32
        }
    }
    Component {
        id: textInput
        VtTextInput {
            width: 300
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
    }
    Component {
        id: tableEdit
        VtTableEdit {
            width: 400
            height: 200
        }
    }
    Component {
        id: cellComponent
        Cell {}
    }
    Component {
        id: checkBox
        VtCheckBox {
            text: "Check"
        }
    }
    Component {
        id: headerButton
        HeaderButton {
            width: 100
            text: "Name"
        }
    }

    SignalSpy {
        id: spy
        signalName: "clicked"
    }

    TestCase {
        name: "Controls"
        when: windowShown

        function init() {
            spy.clear()
        }
        function cleanup() {
            GlobalState.TabletMode = false
        }

        function test_spinBox_data() {
            return [
                { tag: "up at max", value: 10, arrow: "up", expected: 10, clicks: 0 },
                { tag: "down at min", value: 0, arrow: "down", expected: 0, clicks: 0 },
                { tag: "up", value: 4, arrow: "up", expected: 5, clicks: 1 },
                { tag: "down", value: 4, arrow: "down", expected: 3, clicks: 1 }
            ]
        }
        function test_spinBox(data) {
            var spin = createTemporaryObject(spinBox, page, { value: data.value })
            spy.target = spin
            var arrow = findChild(spin, data.arrow)
            compare(arrow.canMove, data.clicks === 1)
            mouseClick(arrow)
            compare(spin.value, data.expected)
            compare(spy.count, data.clicks)
        }

        function test_listSpin() {
            var spin = createTemporaryObject(listSpin, page)
            spy.target = spin
            compare(findChild(spin, "text").text, "--")
            verify(!findChild(spin, "down").canMove)
            mouseClick(findChild(spin, "up"))
            compare(spin.index, 0)
            compare(findChild(spin, "text").text, "a")
            compare(spy.count, 1)
            mouseClick(findChild(spin, "up"))
            mouseClick(findChild(spin, "up"))
            compare(spin.index, 1)
            compare(spy.count, 2)
        }

        function test_toggle_data() {
            return [
                { tag: "on while on", checked: true, half: "on", expected: true, clicks: 0 },
                { tag: "off while off", checked: false, half: "off", expected: false, clicks: 0 },
                { tag: "on while off", checked: false, half: "on", expected: true, clicks: 1 },
                { tag: "off while on", checked: true, half: "off", expected: false, clicks: 1 }
            ]
        }
        function test_toggle(data) {
            var toggle = createTemporaryObject(toggleSwitch, page, { checked: data.checked })
            spy.target = toggle
            mouseClick(findChild(toggle, data.half))
            compare(toggle.checked, data.expected)
            compare(spy.count, data.clicks)
        }

        function test_checkBoxAndHeader() {
            var box = createTemporaryObject(checkBox, page)
            spy.target = box
            mouseClick(box)
            verify(box.checked)
            compare(spy.count, 1)
            var header = createTemporaryObject(headerButton, page)
            compare(findChild(header, "arrow").text, " \u02C4 ")
            mouseClick(header)
            verify(!header.upDown)
            compare(findChild(header, "arrow").text, " \u02C5 ")
            header.sortable = false
            mouseClick(header)
            verify(!header.upDown)
        }

        function test_commaBecomesPoint() {
            var input = createTemporaryObject(textInput, page)
            var field = findChild(input, "field")
            mouseClick(field)
            keyClick(Qt.Key_3)
            keyClick(Qt.Key_Comma)
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_Return)
            compare(input.text, "3.5")
            verify(!field.activeFocus)
        }

        function test_tabletCellReportsAChange() {
            GlobalState.TabletMode = true
            var cell = createTemporaryObject(cellComponent, page, { value: "7" })
            var changes = 0
            cell.cellChanged.connect(function () { changes += 1 })
            // The tap opens the numeric pad; it is closed without any key.
            mouseClick(cell)
            keyClick(Qt.Key_Escape)
            tryCompare(cell, "changed", false)
            compare(changes, 1)
            compare(cell.value, "7")
        }

        function test_generateTable() {
            var table = createTemporaryObject(tableEdit, page)
            var points = [{ x: 1, y: 10, z: 5 }, { x: 2, y: 10, z: 6 }, { x: 1, y: 20, z: 7 }, { x: 1, y: 10, z: 99 }]
            compare(table.generateTable(points, [10, 20], [1, 2]), [[5, 6], [7, null]])
            compare(table.generateFlatTable(points, [1, 3]), [[5, null], [10, null]])
            compare(table.generateTable([], [], []), [])
        }

        function test_tableSizes_data() {
            return [
                { tag: "two by two", rows: ["a", "b"], cols: ["x", "y"], cellWidth: (400 - 4 - 60) / 2 - 4, cellHeight: (200 - 4) / 3 - 4 },
                { tag: "no columns", rows: ["a"], cols: [], cellWidth: 0, cellHeight: (200 - 4) / 2 - 4 },
                { tag: "no rows", rows: [], cols: ["x"], cellWidth: 400 - 4 - 60 - 4, cellHeight: 200 - 8 }
            ]
        }
        function test_tableSizes(data) {
            var table = createTemporaryObject(tableEdit, page, { rowHeaders: data.rows, colHeaders: data.cols })
            compare(table.cellWidth, data.cellWidth)
            compare(table.cellHeight, data.cellHeight)
            verify(isFinite(table.cellWidth) && isFinite(table.cellHeight))
        }

        function test_tableEditReportsTheCell() {
            var table = createTemporaryObject(tableEdit, page, {
                                                  rowHeaders: ["r1", "r2"], colHeaders: ["c1", "c2"],
                                                  tableData: [[1, 2], [3, null]]
                                              })
            var updates = []
            table.dataUpdate.connect(function (r, c, v) { updates.push([r, c, v]) })
            var cell = findChild(table, "cell_2_2")
            compare(cell.value, "")
            verify(!findChild(table, "cell_0_1").enabled)
            mouseClick(cell)
            keyClick(Qt.Key_4)
            keyClick(Qt.Key_Comma)
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_Return)
            compare(updates, [[1, 1, "4.5"]])
            compare(table.tableData[1][1], "4.5")
        }
    }
}
