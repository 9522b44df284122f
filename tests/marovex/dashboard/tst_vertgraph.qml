import QtQuick 2.15
import QtTest 1.2
import "qrc:/"
import "qrc:/utils/chartmath.js" as ChartMath

Item {
    width: 400
    height: 400

    Component {
        id: graphComponent
        // The canvas is 62 px below the top: 262 px high gives 200 rows.
        VertGraph { width: 150; height: 262; config: ({ Name: "X", Unit: 0, TrailingDigits: 1 }) }
    }

    TestCase {
        name: "VertGraph"
        when: windowShown

        function test_stats_data() {
            return [
                { tag: "1, 2, 3", values: [1, 2, 3], degrees: false, min: 1, max: 3, avg: 2 },
                { tag: "flat", values: [4, 4, 4], degrees: false, min: 4, max: 4, avg: 4 },
                { tag: "northerly", values: [359, 1], degrees: true, min: 359, max: 361, avg: 360 },
                { tag: "northerly the other way", values: [1, 359], degrees: true, min: -1, max: 1, avg: 0 },
                { tag: "degrees far apart", values: [10, 200], degrees: true, min: -160, max: 10, avg: -75 }
            ]
        }
        function test_stats(data) {
            var points = []
            for (var i = 0; i < data.values.length; ++i)
                points = ChartMath.historyAdd(points, data.values[i], 100, data.degrees)
            var stats = ChartMath.historyStats(points)
            compare(stats.min, data.min)
            compare(stats.max, data.max)
            compare(stats.avg, data.avg)
        }

        function test_flatHistoryCentred() {
            compare(ChartMath.historyX(4, 4, 4, 120), 60)
            compare(ChartMath.historyX(3, 1, 3, 120), 120)
        }

        function test_capacity_data() {
            return [
                { tag: "no height", height: 0, capacity: 1 },
                { tag: "negative", height: -5, capacity: 1 },
                { tag: "200 px", height: 200, capacity: 200 },
                { tag: "fraction", height: 10.7, capacity: 10 }
            ]
        }
        function test_capacity(data) {
            compare(ChartMath.historyCapacity(data.height), data.capacity)
        }

        function test_degreesShown() {
            compare(ChartMath.degreesShown(361), 1)
            compare(ChartMath.degreesShown(-1), 359)
            compare(ChartMath.degreesShown(360), 0)
        }

        function test_holdsOneSamplePerRow() {
            var graph = createTemporaryObject(graphComponent, parent)
            compare(graph.canvas.height, 200)
            for (var i = 0; i < 250; ++i)
                graph.addSample(i)
            compare(graph.graphPoints.length, 200)
            compare(graph.graphPoints[0], 50)
            compare(graph.graphMax, 249)
        }

        function test_zeroHeightHoldsOne() {
            var graph = createTemporaryObject(graphComponent, parent, { height: 40 })
            compare(graph.canvas.height, 0)
            graph.addSample(1)
            graph.addSample(2)
            compare(graph.graphPoints.length, 1)
            compare(graph.graphAvg, 2)
        }

        function test_northerlyTexts() {
            var graph = createTemporaryObject(graphComponent, parent,
                                              { config: { Name: "TWD", Unit: 3, TrailingDigits: 0 } })
            graph.addSample(359)
            graph.addSample(1)
            compare(findChild(graph, "avgText").text, "0")
        }
    }
}
