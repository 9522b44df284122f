import QtQuick 2.15
import ".."

// The server side of a correction table page: reloads of the table's points
// and its writes. Only the reply to the latest reload is applied, and a
// failed reload changes nothing. The writes of one edit go one after another,
// each sent from the reply to the one before, and the table is reloaded once
// when they are done; a write that is refused or fails ends the chain with a
// reload. (WebAPI ends every request in its callback or its failure; one that
// waits for its turn or for the link is not lost.)
QtObject {
    id: link
    property string type: "TWA"
    // The points of the last successful reload.
    property var pointList: []
    // True once a reload succeeded: until then there is nothing to edit.
    property bool loaded: false
    readonly property bool writing: _queue.length > 0 || _waiting
    // Writing, or a reload not answered yet: pointList may not be what the
    // server holds, so an edit that builds on it has to wait.
    readonly property bool busy: writing || _reloading
    signal pointsLoaded(var points)
    // A reload answered with null: nothing is stored yet. pointList is
    // empty and the table counts as loaded, so the first point can be entered.
    signal noPoints()
    // The latest reload failed or brought no point list: pointList stays.
    signal reloadFailed()
    // A write that was refused, failed or got no reply.
    signal writeFailed(string why)
    // The page shows writeFailed itself: a failed write is then not told
    // in the window's notice as well.
    property bool failuresShown: false

    // Outlives the link: replies that arrive after it is gone do nothing.
    property var _life: ({ "alive": true })
    Component.onDestruction: _life.alive = false

    property int _reloadSerial: 0
    property bool _reloading: false
    property int _chainSerial: 0
    property var _queue: []
    property bool _waiting: false

    // A cell's text as a number: null when empty, NaN when it is no number
    // (a comma counts as the decimal point).
    function parseNumber(text) {
        var t = String(text === undefined || text === null ? "" : text).trim().replace(/,/g, ".")
        if (t === "")
            return null
        if (!/^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(t))
            return NaN
        var n = Number(t)
        // "1e999" passes the pattern but is no finite number.
        return isFinite(n) ? n : NaN
    }

    function reload() {
        var serial = ++_reloadSerial
        var life = _life
        _reloading = true
        WebAPI.request("getCorrectionPoints", { "type": type }, function (result) {
            if (!life.alive)
                return
            if (serial !== link._reloadSerial) {
                console.log("Correction points: an older reload's reply ignored")
                return
            }
            link._reloading = false
            if (result === null) {
                link.pointList = []
                link.loaded = true
                link.noPoints()
                return
            }
            if (!Array.isArray(result)) {
                console.log("Correction points: no point list in the reply: " + JSON.stringify(result))
                link.reloadFailed()
                return
            }
            console.log("Correction points " + link.type + ": " + JSON.stringify(result))
            var points = result.filter(function (p) { return p !== null && typeof p === "object" })
            if (points.length !== result.length)
                console.log("Correction points: " + (result.length - points.length) + " entries that are no point skipped")
            link.pointList = points
            link.loaded = true
            link.pointsLoaded(points)
        }, true, function () {
            if (!life.alive || serial !== link._reloadSerial)
                return
            link._reloading = false
            link.reloadFailed()
        })
    }

    // Queues writes: each entry {"params": the point (type and table added),
    // "log": the text logged before sending}.
    function write(entries) {
        var queue = _queue
        for (var i = 0; i < entries.length; i++) {
            var params = entries[i].params
            params["type"] = type
            params["table"] = "default"
            queue.push({ "params": params, "log": entries[i].log })
        }
        _queue = queue
        if (!_waiting)
            _sendNext()
    }

    function _sendNext() {
        if (_queue.length === 0) {
            _waiting = false
            reload()
            return
        }
        var queue = _queue
        var entry = queue.shift()
        _queue = queue
        var chain = _chainSerial
        if (entry.log)
            console.log(entry.log + JSON.stringify(entry.params))
        _waiting = true
        var life = _life
        WebAPI.request("writeCorrectionPoint", entry.params, function () {
            if (!life.alive || chain !== link._chainSerial)
                return
            link._sendNext()
        }, true, function (reason) {
            if (!life.alive || chain !== link._chainSerial)
                return false
            link._endChain("write failed (" + reason + ")")
            return link.failuresShown
        })
    }

    function _endChain(why) {
        console.log("Correction points: " + why + ", the remaining writes are not sent")
        _chainSerial++
        _queue = []
        _waiting = false
        reload()
        writeFailed(why)
    }
}
