import QtQuick 2.15
import QtTest 1.15
import VtInterpolator 1.0

// The calibration pages' flow: fetch the table, clear, add every point,
// interpolate, then sample getValue for the surface.
TestCase {
    id: testCase
    name: "VtInterpolatorFlow"

    VtInterpolator {
        id: interpolator
        type: VtInterpolator.TWATable
    }

    SignalSpy {
        id: readySpy
        target: interpolator
        signalName: "readyChanged"
    }

    // What "getCorrectionPoints" answers: objects with x, y, z and changed.
    function correctionReply() {
        var reply = []
        for (var tws = 6; tws <= 18; tws += 4)
            for (var twa = 30; twa <= 180; twa += 30)
                reply.push({ "x": tws, "y": twa, "z": 0.05 * tws - 0.01 * twa, "changed": 1700000000 })
        return reply
    }

    function load(reply) {
        interpolator.clear()
        for (var i = 0; i < reply.length; ++i)
            interpolator.addPoint(Qt.vector3d(reply[i].x, reply[i].y, reply[i].z))
        interpolator.interpolate()
        console.log("IP type " + interpolator.type)
        console.log("IP ready " + interpolator.ready)
    }

    function test_calibrationFlow() {
        compare(interpolator.type, VtInterpolator.TWATable)
        verify(!interpolator.ready)
        readySpy.clear()
        var reply = correctionReply()
        load(reply)
        compare(readySpy.count, 1)
        verify(interpolator.ready)
        for (var i = 0; i < reply.length; ++i)
            fuzzyCompare(interpolator.getValue(reply[i].x, reply[i].y), reply[i].z, 1e-6)
        compare(interpolator.getValue(10, -75), interpolator.getValue(10, 75))

        // Reloading the same table gives the same surface.
        var before = interpolator.getValue(11, 100)
        load(reply)
        compare(readySpy.count, 2)
        compare(interpolator.getValue(11, 100), before)
    }

    function test_typeChangeStartsOver() {
        load(correctionReply())
        verify(interpolator.ready)
        interpolator.type = VtInterpolator.BSTable
        verify(!interpolator.ready)
        compare(interpolator.getValue(10, 10), 0)
        interpolator.type = VtInterpolator.PolarTable
        readySpy.clear()
        interpolator.interpolate()
        compare(readySpy.count, 0)
        interpolator.type = VtInterpolator.TWATable
    }
}
