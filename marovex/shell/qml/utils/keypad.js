.pragma library

// The numeric keypad's buffer after one key ("AC", "C", a digit, ".", "-").
function numericKey(buffer, key) {
    switch (key) {
    case "AC":
        return ""
    case "C":
        return buffer.slice(0, -1)
    case ".":
        return buffer.indexOf(".") >= 0 ? buffer : buffer + "."
    case "-":
        if (buffer.length === 0)
            return "-"
        return buffer.charAt(0) === "-" ? buffer.slice(1) : "-" + buffer
    default:
        return buffer + key
    }
}

// The entry of the table at (x[, y]) of the first matching point, else null.
function findZ(points, x, y, withY) {
    for (var i = 0; i < points.length; ++i) {
        var p = points[i]
        if (p.x === x && (!withY || p.y === y))
            return p
    }
    return null
}

function generateTable(pointList, rows, columns) {
    var table = []
    for (var r = 0; r < rows.length; ++r) {
        var row = []
        for (var c = 0; c < columns.length; ++c) {
            var p = findZ(pointList, columns[c], rows[r], true)
            row.push(p === null ? null : p.z)
        }
        table.push(row)
    }
    return table
}

function generateFlatTable(pointList, columns) {
    var zs = []
    var ys = []
    for (var c = 0; c < columns.length; ++c) {
        var p = findZ(pointList, columns[c], 0, false)
        zs.push(p === null ? null : p.z)
        ys.push(p === null ? null : p.y)
    }
    return [zs, ys]
}
