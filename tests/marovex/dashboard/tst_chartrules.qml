import QtQuick 2.15
import QtTest 1.2
import "qrc:/utils/chartmath.js" as ChartMath

// The rules of the dashboard's chart and compass.
TestCase {
    name: "ChartRules"

    function metresNorth(position, metres) {
        return { latitude: position.latitude + metres / 111194.93, longitude: position.longitude }
    }

    function test_track() {
        var start = { latitude: 54.3, longitude: 10.1 }
        var track = ChartMath.trackAdd([], start, 1000)
        track = ChartMath.trackAdd(track, metresNorth(start, 50), 1000)
        compare(track.length, 2)
        // A jump of 150 m starts the track anew with the new point.
        var far = metresNorth(track[1], 150)
        track = ChartMath.trackAdd(track, far, 1000)
        compare(track.length, 1)
        compare(track[0].latitude, far.latitude)
        // The 1001st point removes the first.
        track = []
        for (var i = 0; i < 1001; ++i)
            track = ChartMath.trackAdd(track, metresNorth(start, i), 1000)
        compare(track.length, 1000)
        fuzzyCompare(track[0].latitude, metresNorth(start, 1).latitude, 1e-12)
    }

    function test_position_data() {
        return [
            { tag: "fix", lat: 54.3, lon: 10.1, valid: true },
            { tag: "no latitude", lat: NaN, lon: 10.1, valid: false },
            { tag: "no longitude", lat: 54.3, lon: NaN, valid: false },
            { tag: "text", lat: "54.3", lon: 10.1, valid: false }
        ]
    }
    function test_position(data) {
        compare(ChartMath.validPosition(data.lat, data.lon), data.valid)
    }

    function test_scale_data() {
        return [
            { tag: "zoom 12 at the equator", latitude: 0, zoom: 12, resolution: 38.2, text: " 2.1 nm" },
            { tag: "zoom 12 at 60 north", latitude: 60, zoom: 12, resolution: 19.1, text: " 1.0 nm" },
            { tag: "zoom 8 at the equator", latitude: 0, zoom: 8, resolution: 611.5, text: " 33 nm" },
            { tag: "no latitude yet", latitude: NaN, zoom: 12, resolution: 38.2, text: " 2.1 nm" }
        ]
    }
    function test_scale(data) {
        var resolution = ChartMath.mapResolution(data.latitude, data.zoom)
        fuzzyCompare(resolution, data.resolution, 0.05)
        compare(ChartMath.scaleText(resolution), data.text)
    }

    function test_mobRadius() {
        compare(ChartMath.mobRadius(38.2), 152.8)
        compare(ChartMath.mobRadius(0.5), 4)
    }

    function test_barb_data() {
        return [
            { tag: "0.8: no barb", speed: 0.8, flags: null },
            { tag: "1.0: no barb", speed: 1.0, flags: null },
            { tag: "NaN: no barb", speed: NaN, flags: null },
            { tag: "3: stem only", speed: 3, flags: [] },
            { tag: "7: half flag", speed: 7, flags: [[50, 55, 7.5]] },
            { tag: "12: one full flag", speed: 12, flags: [[50, 60, 15]] },
            { tag: "17: full and half", speed: 17, flags: [[50, 60, 15], [42, 47, 7.5]] },
            { tag: "32: three full", speed: 32, flags: [[50, 60, 15], [42, 52, 15], [34, 44, 15]] }
        ]
    }
    function test_barb(data) {
        var flags = ChartMath.barbFlags(data.speed)
        if (data.flags === null) {
            compare(flags, null)
            return
        }
        compare(flags.length, data.flags.length)
        for (var i = 0; i < flags.length; ++i)
            compare([flags[i].x0, flags[i].x1, flags[i].y1], data.flags[i])
    }

    function test_labelAngle_data() {
        return [
            { tag: "0 at the top", i: 0, h: 0, angle: 90 },
            { tag: "90 to the right", i: 3, h: 0, angle: 0 },
            { tag: "180 below", i: 6, h: 0, angle: 270 },
            { tag: "270 to the left", i: 9, h: 0, angle: 180 },
            { tag: "heading 90 turns 90 to the top", i: 3, h: 90, angle: 90 }
        ]
    }
    function test_labelAngle(data) {
        compare(ChartMath.compassLabelAngle(data.i, data.h), data.angle)
    }

    function test_spread_data() {
        return [
            { tag: "10 to 30 clockwise", min: 10, max: 30, anticlockwise: false },
            { tag: "350 to 10 through north", min: 10, max: 350, anticlockwise: true },
            { tag: "exactly 180 apart", min: 0, max: 180, anticlockwise: false }
        ]
    }
    function test_spread(data) {
        var arc = ChartMath.spreadArc(data.min, data.max)
        compare(arc.anticlockwise, data.anticlockwise)
        fuzzyCompare(arc.start, (data.min - 90) * Math.PI / 180, 1e-12)
        fuzzyCompare(arc.end, (data.max - 90) * Math.PI / 180, 1e-12)
        // The arc drawn is the shorter one: 20 degrees from 350 to 10.
        var sweep = arc.anticlockwise ? arc.start - arc.end + 2 * Math.PI : arc.end - arc.start
        verify(sweep <= Math.PI + 1e-12)
    }
}
