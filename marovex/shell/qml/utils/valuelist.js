.pragma library
.import "valuetext.js" as ValueText

// The pickers' entries: every active value id with its name ("DataID " + id
// without one), those the filter refuses left out, sorted by name with the
// locale's comparison; "Not Selected" (id -1) first when asked for.
function entries(activeIds, configOf, filter, deselectOption) {
    var list = []
    for (var key in activeIds) {
        var id = parseInt(key)
        if (isNaN(id) || (typeof filter === "function" && !filter(id)))
            continue
        list.push({ "id": id, "name": ValueText.listName(id, configOf(id)) })
    }
    list.sort(function (a, b) {
        return a.name.localeCompare(b.name)
    })
    if (deselectOption)
        list.unshift({ "id": -1, "name": "Not Selected" })
    return list
}

// The index of the entry of that id, -1 when none has it.
function indexOf(list, id) {
    for (var i = 0; i < list.length; ++i) {
        if (list[i].id === id)
            return i
    }
    return -1
}
