import QtQuick 2.15

// A VtListSpin over its own list of texts.
VtListSpin {
    id: list
    model: ListModel {}

    function clear() {
        model.clear()
    }
    function append(text) {
        model.append({ "text": String(text) })
    }
    function get(i) {
        return i >= 0 && i < model.count ? model.get(i).text : undefined
    }
}
