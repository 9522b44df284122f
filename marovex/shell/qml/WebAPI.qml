pragma Singleton
import QtQuick 2.15
import LocateServer 1.0

// The JSON-RPC 2.0 client of the QML documents: POST "/api/" on the server
// box over HTTP. A request is either sent at once or dropped; its callback
// runs only with the "result" of a successful reply, every failure ends in a
// log line and the failure callback.
//
// A request is checked as ServerInterface checks the calls of C++ code: one
// sent by code of a page that has closed, or by code that began before
// another server box was found, is not sent. The callbacks run as the code
// that sent the request (the same page, server, user's action and writes),
// so that a request they chain is refused once that page has closed or
// another box has been found. An answer that comes after another box was
// found is dropped (its callback would act on a server that has gone): a
// failure as well. An answer that comes while the link is lost is handled
// once the link is back to the same box. A refused request or a dropped
// answer of a step the user asked for is told as a refused call of C++ code
// is: the program shows its one notice. A request of a step the user began
// holds its page until its answer has been handled: the user's step goes on
// to its end once the user has left the page.
QtObject {
    id: api

    property LocateServer localserver: LocateServer {}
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
        function fail(reason) {
            console.log(reason)
            if (typeof failure === "function")
                failure(reason)
        }
        if (!connected) {
            if (typeof failure === "function")
                failure("WebAPI: not connected")
            return
        }
        if (pending >= 5) {
            fail("WebAPI max queue size reached! Dropping request.")
            return
        }
        // Logged and told by the check itself.
        if (!localserver.maySend(method)) {
            if (typeof failure === "function")
                failure("WebAPI: " + method + " not sent: the page or server it was meant for has gone")
            return
        }
        var asked = localserver.beginStep()
        var id = rpc_id
        var text = JSON.stringify({
                                      "jsonrpc": "2.0",
                                      "method": method,
                                      "params": params === undefined ? null : params,
                                      "id": id
                                  })
        var sentIn = localserver.generation
        var xhr = new XMLHttpRequest()
        var timer = _timerComponent.createObject(api, { "interval": timeout })
        timer.triggered.connect(function () {
            console.log("WebAPI request " + id + " timed out")
            xhr.abort()
        })
        function answered() {
            if (localserver.generation !== sentIn) {
                localserver.dropped(method)
                fail("WebAPI: the answer to " + method + " is dropped: the server changed since the request")
                return
            }
            if (xhr.status !== 200) {
                fail("WebAPI http error: (" + xhr.status + ") " + xhr.statusText)
                return
            }
            var reply
            try {
                reply = JSON.parse(xhr.responseText)
            } catch (e) {
                fail("WebAPI reply to request " + id + " is no JSON: " + e.message)
                return
            }
            if (reply === null || typeof reply !== "object" || reply.id !== id) {
                fail("WebAPI received response with wrong id "
                     + (reply !== null && typeof reply === "object" ? reply.id : undefined))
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
                fail("WebAPI json-rpc error: " + JSON.stringify(reply.error))
            }
        }
        xhr.onreadystatechange = function () {
            if (xhr.readyState !== XMLHttpRequest.DONE)
                return
            api.pending -= 1
            timer.stop()
            timer.destroy()
            localserver.resume(asked, answered)
        }
        xhr.open("POST", url, async !== false)
        xhr.setRequestHeader("Content-Type", "application/json")
        // The engine refuses to set "Content-Length" itself and sends the
        // body's length in bytes on its own.
        timer.start()
        xhr.send(text)
        rpc_id += 1
        pending += 1
    }
}
