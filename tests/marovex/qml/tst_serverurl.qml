import QtQuick 2.15
import QtTest 1.2
import "qrc:/"

// The addresses the QML pages build from the server's address.
TestCase {
    name: "ServerUrl"

    property string linkHost: ""
    // What the engine makes of a text it takes as a URL.
    property url parsed

    function initTestCase() {
        linkHost = WebAPI.host
    }
    function cleanupTestCase() {
        WebAPI.host = linkHost
    }

    function test_origin_data() {
        return [
            { tag: "IPv4", host: "127.0.1.160", origin: "http://127.0.1.160" },
            { tag: "IPv6", host: "fd00::1", origin: "http://[fd00::1]" },
            { tag: "IPv6 loopback", host: "::1", origin: "http://[::1]" },
            { tag: "IPv6 mapped IPv4", host: "::ffff:127.0.1.160", origin: "http://[::ffff:127.0.1.160]" },
            { tag: "IPv6 with zone", host: "fe80::1%eth0", origin: "http://[fe80::1%25eth0]" }
        ]
    }

    function test_origin(data) {
        WebAPI.host = data.host
        compare(WebAPI.origin, data.origin)
        compare(WebAPI.url, data.origin + "/api/")
        MXLogin.loadBoatImage()
        verify(MXLogin.boatImageSource.indexOf(data.origin + "/media/boat.png#") === 0, MXLogin.boatImageSource)
        // A valid URL, as the request takes it.
        parsed = WebAPI.url
        compare(String(parsed), WebAPI.url)
    }
}
