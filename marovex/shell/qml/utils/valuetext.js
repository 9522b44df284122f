.pragma library

// The text of one live value as its configuration asks. Pure: the number
// formatting and unit conversion of the program come in as functions.
//   format(value, config): the value with the configuration's digits
//   convert(value, unit): an internal value in the display unit

function pad2(n) {
    return n < 10 ? "0" + n : "" + n
}

// Days since 1970-01-01 as that calendar date ("yy-MM-dd"): the count names a
// UTC day, whatever the local time zone.
function dateText(days) {
    var date = new Date(Math.floor(days) * 86400000)
    return pad2(date.getUTCFullYear() % 100) + "-" + pad2(date.getUTCMonth() + 1) + "-" + pad2(date.getUTCDate())
}

function valueText(value, config, format, convert) {
    if (typeof value !== "number" || isNaN(value) || !config || !config.Name)
        return "- -"
    if (config.Type === 0)
        return format(value, config)
    var v = Math.abs(value)
    var sign = value < 0 ? "-" : ""
    var d = Math.floor(v / 86400)
    var hours = Math.floor(v / 3600)
    var h = hours % 24
    var m = Math.floor((v % 3600) / 60)
    var s = Math.floor(v % 60)
    switch (config.Unit) {
    case 10: // "hours": the whole hours of the span, not the hour of a day
        return (hours > 0 ? sign : "") + hours
    case 30: // "24h"
        return pad2(h) + ":" + pad2(m) + ":" + pad2(s)
    case 31: // "sec"
        return value.toFixed(0)
    case 34: // "Time"
        if (d > 0)
            return sign + d + "," + pad2(h) + ":" + pad2(m)
        if (h === 0)
            return sign + pad2(m) + ":" + pad2(s)
        return sign + h + ":" + pad2(m) + ":" + pad2(s)
    case 47: // "Date"
        return dateText(value)
    default:
        return format(convert(value, config.Unit), config)
    }
}

// The name a picker lists for a value.
function listName(id, config) {
    return config && config.Name ? config.Name : "DataID " + id
}
