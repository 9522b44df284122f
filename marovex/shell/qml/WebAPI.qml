pragma Singleton
import QtQuick 2.15
import LocateServer 1.0

// The JSON-RPC 2.0 client of the QML documents: POST "/api/" on the server
// box over HTTP. Its callback runs only with the "result" of a successful
// reply, every failure ends in a log line and the failure callback.
//
// At most five requests are in flight. A request made while five are (or
// while others wait) waits its turn: requests go out in the order they were
// made, and a write alone, once those before it have been answered, so that
// the box takes the writes in order and ends on the last setting the page
// shows. Only poll(), the request that a timer repeats, is skipped while the
// client is busy: its next tick asks again.
//
// A request is checked as ServerInterface checks the calls of C++ code: one
// sent by code of a page that has closed, or by code that began before
// another server box was found, is not sent. A request that waits is checked
// when its turn comes, as the code that made it. The callbacks run as the
// code that sent the request (the same page, server, user's action and
// writes), so that a request they chain is refused once that page has
// closed or another box has been found. An answer that comes after another
// box was found is dropped (its callback would act on a server that has
// gone): a failure as well. An answer that comes, or a turn that comes,
// while the link is lost is handled once the link is back to the same box.
// A refused request or a dropped answer of a step the user asked for is
// told as a refused call of C++ code is: the program shows its one notice.
// A write of the user's that fails (an error answer, an HTTP error, no
// answer in time, not sent while the link is down) is told in that notice as
// well, unless the caller's failure function returns true: it has told the
// user itself. A request of a step the user began holds its page until its
// answer has been handled: the user's step goes on to its end once the user
// has left the page.
QtObject {
    id: api

    property LocateServer localserver: LocateServer {
        // Requests that wait were made for the box before: refused now, as
        // the code that made them (and told when they were the user's).
        onGenerationChanged: api._refuseWaiting()
    }
    property bool connected: localserver.connected
    property string host: localserver.serverAddress
    // "http://<host>[:<port>]": where the box serves HTTP (the port only when
    // the setting moves it away from 80). An IPv6 address goes in brackets,
    // its zone ("%eth0") percent-encoded.
    readonly property string origin: "http://" + urlHost(host)
                                     + (localserver.httpPort !== 80 ? ":" + localserver.httpPort : "")
    property string url: origin + "/api/"
    property int timeout: 2000
    property int rpc_id: 1
    property int pending: 0
    // Requests made while the client was busy, in the order made.
    readonly property int waiting: _waiting.length

    readonly property int _maxInFlight: 5
    property var _waiting: []
    // Requests whose turn has come and that wait for the link to be ready
    // (LocateServer.resume()): each holds its slot.
    property int _turns: 0
    // Writes in flight or whose turn has come: one at a time, alone.
    property int _writesOut: 0

    property Component _timerComponent: Component {
        Timer {
            repeat: false
        }
    }

    function urlHost(address) {
        var text = String(address)
        if (text.indexOf(":") < 0 || text.charAt(0) === "[")
            return text
        return "[" + text.replace("%", "%25") + "]"
    }

    function request(method, params, callback, async, failure) {
        _enter({ "method": method, "params": params, "callback": callback, "async": async,
                 "failure": failure, "repeats": false })
    }

    // A request that a timer repeats: skipped (with the log line) while
    // the client is busy, rather than waiting.
    function poll(method, params, callback) {
        _enter({ "method": method, "params": params, "callback": callback, "repeats": true })
    }

    // What a write changes, as the user's notice names it: the setting's
    // name when the request carries one, and the method.
    function _what(r) {
        var p = r.params
        if (p !== null && typeof p === "object" && typeof p.name === "string" && p.name !== "")
            return p.name + " (" + r.method + ")"
        return r.method
    }

    // Calls the failure function with the reason; a write of the user's
    // that the caller has not told about itself is told in the notice
    // (notStored: why, ServerSession.NotStored).
    function _failed(r, reason, notStored, httpStatus) {
        var told = false
        if (typeof r.failure === "function")
            told = r.failure(reason) === true
        if (notStored !== undefined && r.write && !told)
            localserver.notStored(_what(r), notStored, httpStatus === undefined ? 0 : httpStatus)
    }
    function _fail(r, reason, notStored, httpStatus) {
        console.log(reason)
        _failed(r, reason, notStored, httpStatus)
    }

    // A write goes alone: requests on several connections may reach the box
    // in any order, so a write waits until those before it have been
    // answered, and those after it until it has been.
    function _mayGo(write) {
        if (write)
            return pending + _turns === 0
        return pending + _turns < _maxInFlight && _writesOut === 0
    }

    function _enter(r) {
        r.write = !localserver.onlyReads(r.method)
        // Not sent, without a log line.
        if (!connected) {
            _failed(r, "WebAPI: not connected", ServerSession.LinkDown)
            return
        }
        if (_waiting.length === 0 && _mayGo(r.write)) {
            _launch(r)
            return
        }
        if (r.repeats) {
            _fail(r, "WebAPI max queue size reached! Dropping request.")
            return
        }
        r.asked = localserver.beginStep()
        var waiting = _waiting
        waiting.push(r)
        _waiting = waiting
    }

    // Hands the requests whose turn has come on.
    function _next() {
        while (_waiting.length > 0 && _mayGo(_waiting[0].write)) {
            var waiting = _waiting
            var r = waiting.shift()
            _waiting = waiting
            _hand(r)
        }
    }
    // The request goes out as the code that made it, once the link is ready
    // (LocateServer.resume()); until then it holds its slot.
    function _hand(r) {
        _turns += 1
        if (r.write)
            _writesOut += 1
        localserver.resume(r.asked, function () {
            api._turns -= 1
            if (r.write)
                api._writesOut -= 1
            api._launch(r)
            // A request refused now leaves its slot to the next.
            api._next()
        })
    }

    // All at once, whatever their slots: the check refuses each.
    function _refuseWaiting() {
        var stale = _waiting
        _waiting = []
        for (var i = 0; i < stale.length; ++i)
            _hand(stale[i])
    }

    function _launch(r) {
        // Logged and told by the check itself.
        if (!localserver.maySend(r.method)) {
            _failed(r, "WebAPI: " + r.method + " not sent: the page or server it was meant for has gone")
            return
        }
        var method = r.method
        var callback = r.callback
        var asked = localserver.beginStep()
        var id = rpc_id
        var text = JSON.stringify({
                                      "jsonrpc": "2.0",
                                      "method": method,
                                      "params": r.params === undefined ? null : r.params,
                                      "id": id
                                  })
        var sentIn = localserver.generation
        var xhr = new XMLHttpRequest()
        var timedOut = false
        var timer = _timerComponent.createObject(api, { "interval": timeout })
        timer.triggered.connect(function () {
            console.log("WebAPI request " + id + " timed out")
            timedOut = true
            xhr.abort()
        })
        function answered() {
            if (localserver.generation !== sentIn) {
                localserver.dropped(method)
                _fail(r, "WebAPI: the answer to " + method + " is dropped: the server changed since the request")
                return
            }
            if (xhr.status !== 200) {
                var line = "WebAPI http error: (" + xhr.status + ") " + xhr.statusText
                if (timedOut)
                    _fail(r, line, ServerSession.TimedOut)
                else
                    _fail(r, line, ServerSession.HttpError, xhr.status)
                return
            }
            var reply
            try {
                reply = JSON.parse(xhr.responseText)
            } catch (e) {
                _fail(r, "WebAPI reply to request " + id + " is no JSON: " + e.message, ServerSession.Unreadable)
                return
            }
            if (reply === null || typeof reply !== "object" || reply.id !== id) {
                _fail(r, "WebAPI received response with wrong id "
                      + (reply !== null && typeof reply === "object" ? reply.id : undefined), ServerSession.Unreadable)
                return
            }
            if (reply.hasOwnProperty("result")) {
                if (typeof callback !== "function")
                    return
                try {
                    callback(reply.result)
                } catch (e) {
                    // The page that asked has been deleted, and its callback
                    // with it: what it would have done is not done.
                    if (!localserver.ownerDeleted(asked))
                        throw e
                    localserver.dropped(method)
                    console.log("WebAPI: the answer to " + method + " is dropped: the page it was meant for has gone")
                }
            } else {
                _fail(r, "WebAPI json-rpc error: " + JSON.stringify(reply.error), ServerSession.ErrorAnswer)
            }
        }
        xhr.onreadystatechange = function () {
            if (xhr.readyState !== XMLHttpRequest.DONE)
                return
            api.pending -= 1
            if (r.write)
                api._writesOut -= 1
            timer.stop()
            timer.destroy()
            localserver.resume(asked, answered)
            api._next()
        }
        xhr.open("POST", url, r.async !== false)
        xhr.setRequestHeader("Content-Type", "application/json")
        // The engine refuses to set "Content-Length" itself and sends the
        // body's length in bytes on its own.
        timer.start()
        // Counted first: a synchronous request is done within send().
        rpc_id += 1
        pending += 1
        if (r.write)
            _writesOut += 1
        xhr.send(text)
    }
}
