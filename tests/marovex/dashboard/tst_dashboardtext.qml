import QtQuick 2.15
import QtTest 1.2
import "qrc:/utils/dashboard.js" as Dash

TestCase {
    name: "DashboardText"

    function test_eventText_data() {
        return [
            { tag: "short", text: "Tack", shown: "Tack" },
            { tag: "line break", text: "abc\ndef", shown: "abc..." },
            { tag: "leading line break kept", text: "\nabc", shown: "\nabc" },
            { tag: "25 characters", text: "abcdefghijklmnopqrstuvwxy", shown: "abcdefghijklmnopqrst..." },
            { tag: "20 characters", text: "abcdefghijklmnopqrst", shown: "abcdefghijklmnopqrst" },
            { tag: "long first line", text: "abcdefghijklmnopqrstuvwxy\nz", shown: "abcdefghijklmnopqrst..." },
            { tag: "missing", text: undefined, shown: "" }
        ]
    }
    function test_eventText(data) {
        compare(Dash.eventText(data.text), data.shown)
    }

    function test_who_data() {
        return [
            { tag: "missing", who: undefined, shown: "-" },
            { tag: "empty", who: "", shown: "-" },
            { tag: "named", who: "Marovex", shown: "Marovex" }
        ]
    }
    function test_who(data) {
        compare(Dash.eventWho(data.who), data.shown)
    }

    function test_rowsNewestFirst() {
        var rows = Dash.eventRows([{ timestamp: 1, text: "a" }, 7, null, { timestamp: "x", text: "b", who: "W" }])
        compare(rows.length, 2)
        compare(rows[0].text, "b")
        compare(rows[0].timestamp, 0)
        compare(rows[1].text, "a")
        compare(rows[1].who, "")
        compare(Dash.eventRows({}).length, 0)
    }

    function test_gpsTime() {
        verify(!Dash.gpsTimeKnown(NaN))
        verify(!Dash.gpsTimeKnown(0))
        verify(Dash.gpsTimeKnown(1728000))
    }
}
