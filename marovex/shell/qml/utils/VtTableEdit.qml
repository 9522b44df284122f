import QtQuick 2.15
import "keypad.js" as Tables

// An editable table: a header row (colHeaders), a header column (rowHeaders)
// and the cells of tableData.
Item {
    id: table
    property var rowHeaders: []
    property var rowColors: []
    property var colHeaders: []
    property var tableData: []
    property int rowHeaderWidth: 60
    property int colSpace: 4
    property int rowSpace: 4
    readonly property int tableColumns: colHeaders.length + 1
    readonly property int tableRows: rowHeaders.length + 1
    readonly property real cellHeight: (height - rowSpace) / tableRows - rowSpace
    // No data columns: nothing to share the width among.
    readonly property real cellWidth: tableColumns > 1
                                      ? (width - colSpace - rowHeaderWidth) / (tableColumns - 1) - colSpace : 0
    signal dataUpdate(int rIndex, int cIndex, string value)

    function generateTable(pointList, rows, columns) {
        return Tables.generateTable(pointList, rows, columns)
    }
    function generateFlatTable(pointList, columns) {
        return Tables.generateFlatTable(pointList, columns)
    }
    function _cellText(r, c) {
        return r === 0 ? (c > 0 ? String(colHeaders[c - 1]) : "")
                       : c === 0 ? String(rowHeaders[r - 1]) : _data(r, c)
    }
    function _data(r, c) {
        var row = tableData[r - 1]
        var v = row ? row[c - 1] : undefined
        return v === null || v === undefined ? "" : String(v)
    }

    Repeater {
        model: table.tableRows * table.tableColumns
        Cell {
            id: tableCell
            readonly property int r: Math.floor(index / table.tableColumns)
            readonly property int c: index % table.tableColumns
            objectName: "cell_" + r + "_" + c
            x: table.colSpace + (c === 0 ? 0 : table.rowHeaderWidth + table.colSpace + (c - 1) * (table.cellWidth + table.colSpace))
            y: table.rowSpace + r * (table.cellHeight + table.rowSpace)
            width: c === 0 ? table.rowHeaderWidth : table.cellWidth
            height: table.cellHeight
            visible: r !== 0 || c !== 0
            enabled: r !== 0 && c !== 0
            color: r === 0 ? "#F7F7F7" : c === 0 ? (table.rowColors[r - 1] || "#F7F7F7") : "#F2F2F2"
            value: table._cellText(r, c)
            onCellChanged: {
                var data = table.tableData
                if (data[r - 1])
                    data[r - 1][c - 1] = value
                var text = value
                // Editing wrote the text field, which ends its binding: the
                // cell follows tableData again.
                value = Qt.binding(function () { return table._cellText(tableCell.r, tableCell.c) })
                table.dataUpdate(r - 1, c - 1, text)
            }
        }
    }
}
