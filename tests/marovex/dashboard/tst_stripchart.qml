import QtQuick 2.15
import QtTest 1.2
import "qrc:/"
import "qrc:/utils/chartmath.js" as ChartMath

Item {
    width: 600
    height: 400

    Component {
        id: stripComponent
        StripChart { width: 500; height: 300 }
    }

    TestCase {
        name: "StripChart"
        when: windowShown

        function feed(chart, values) {
            for (var i = 0; i < values.length; ++i)
                chart.updateValue(values[i])
        }

        function test_range_data() {
            return [
                { tag: "widens, never narrows", autoscale: false, values: [10, 12, 9, 11], min: 9, max: 12, avg: 10.5 },
                { tag: "first value 1 %", autoscale: false, values: [10], min: 9.9, max: 10.1, avg: 10 },
                { tag: "zero first sample", autoscale: false, values: [0], min: 0, max: 0, avg: 0 },
                { tag: "negative first sample", autoscale: false, values: [-10], min: -10.1, max: -9.9, avg: -10 },
                { tag: "NaN ignored", autoscale: false, values: [NaN, 10, NaN], min: 9.9, max: 10.1, avg: 10 },
                { tag: "autoscale follows held samples", autoscale: true, values: [1, 50, 2, 3], min: 2, max: 3, avg: 2.5, nSamples: 2 },
                { tag: "oldest dropped", autoscale: false, values: [1, 2, 3, 4], min: 0.99, max: 4, avg: 3.5, nSamples: 2 }
            ]
        }

        function test_range(data) {
            var chart = createTemporaryObject(stripComponent, parent, { autoscale: data.autoscale,
                                                                         nSamples: data.nSamples || 120 })
            feed(chart, data.values)
            fuzzyCompare(chart.graphMin, data.min, 1e-9)
            fuzzyCompare(chart.graphMax, data.max, 1e-9)
            fuzzyCompare(chart.graphAvg, data.avg, 1e-9)
            verify(chart.graphMin <= chart.graphMax)
            verify(chart.graphPoints.length <= chart.nSamples)
        }

        function test_flatRangeDrawsNoLine() {
            compare(ChartMath.stripChartPath([0, 0], 0, 0, 120, 400, 200).length, 0)
            var path = ChartMath.stripChartPath([1, 2], 1, 2, 100, 400, 200)
            compare(path.length, 2)
            compare(path[0].y, 200)
            compare(path[1].x, 4)
            compare(path[1].y, 0)
        }

        function test_periodText() {
            var chart = createTemporaryObject(stripComponent, parent, { nSamples: 300, updateRate: 200 })
            compare(findChild(chart, "periodText").text, "Sample period = 60 seconds")
        }

        function test_textsUseTrailingDigits() {
            var chart = createTemporaryObject(stripComponent, parent, { config: { Unit: 0, TrailingDigits: 2 } })
            feed(chart, [10, 12])
            compare(findChild(chart, "maxText").text, "12.00")
            compare(findChild(chart, "avgText").text, "11.00")
            compare(findChild(chart, "minText").text, "9.90")
        }
    }
}
