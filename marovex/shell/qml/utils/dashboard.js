.pragma library

// The dashboard's text rules as pure functions.

var defaultValueIds = [103, 115, 112, 101, 104, 105]

// The event text of one list row: the first line only (unless the text starts
// with its line break), at most 20 characters, "..." after anything cut.
function eventText(text) {
    var t = text === undefined || text === null ? "" : String(text)
    var cut = false
    var brk = t.indexOf("\n")
    if (brk > 0) {
        t = t.substring(0, brk)
        cut = true
    }
    if (t.length > 20) {
        t = t.substring(0, 20)
        cut = true
    }
    return cut ? t + "..." : t
}

function eventWho(who) {
    return who === undefined || who === null || String(who) === "" ? "-" : String(who)
}

// The list's rows from a "getEvent" result (oldest first): newest first.
function eventRows(result) {
    var rows = []
    if (!Array.isArray(result))
        return rows
    for (var i = 0; i < result.length; ++i) {
        var e = result[i]
        if (e === null || typeof e !== "object")
            continue
        var ts = Number(e.timestamp)
        rows.unshift({ timestamp: isFinite(ts) ? ts : 0, text: e.text === undefined ? "" : String(e.text),
                       who: e.who === undefined || e.who === null ? "" : String(e.who) })
    }
    return rows
}

function gpsTimeKnown(t) {
    return typeof t === "number" && !isNaN(t) && t !== 0
}
