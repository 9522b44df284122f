import QtQuick 2.15
import QtTest 1.2
import "qrc:/"
import "qrc:/utils/chartmath.js" as ChartMath

Item {
    width: 600
    height: 400

    Component {
        id: plotComponent
        LinePlot2D {
            width: 530
            height: 280
            minX: 0; maxX: 10; minY: 0; maxY: 20
            points: [{ x: 0, y: 0 }, { x: 10, y: 20 }]
        }
    }

    TestCase {
        name: "LinePlot2D"
        when: windowShown

        function test_interpolate_data() {
            var line = [{ x: 0, y: 0 }, { x: 10, y: 20 }]
            var step = [{ x: 0, y: 0 }, { x: 5, y: 1 }, { x: 5, y: 7 }, { x: 10, y: 9 }]
            return [
                { tag: "no points", points: [], input: 3, y: 0 },
                { tag: "one point", points: [{ x: 4, y: 6 }], input: 100, y: 6 },
                { tag: "middle", points: line, input: 5, y: 10 },
                { tag: "below first", points: line, input: -3, y: 0 },
                { tag: "above last", points: line, input: 15, y: 20 },
                { tag: "on a point", points: line, input: 10, y: 20 },
                { tag: "equal x takes the later y", points: [{ x: 5, y: 1 }, { x: 5, y: 7 }], input: 5, y: 7 },
                { tag: "equal x inside a curve", points: step, input: 5, y: 1 },
                { tag: "after equal x", points: step, input: 7.5, y: 8 }
            ]
        }

        function test_interpolate(data) {
            var y = ChartMath.interpolate(data.points, data.input)
            verify(isFinite(y))
            fuzzyCompare(y, data.y, 1e-9)
        }

        function test_zeroRangeGivesNoPosition() {
            verify(isNaN(ChartMath.axisPos(3, 5, 5, 100)))
            compare(ChartMath.axisPos(7.5, 5, 10, 100), 50)
            compare(ChartMath.measureInput(50, 0, 10, 0), 0)
        }

        function test_measureFollowsTouch() {
            var plot = createTemporaryObject(plotComponent, parent)
            var area = findChild(plot, "measureArea")
            compare(area.width, 400)
            mousePress(area, 10, 10)
            mouseMove(area, 100, 10)
            compare(plot._measurePos, 100)
            fuzzyCompare(plot._curInput, 2.5, 1e-9)
            fuzzyCompare(plot._curOutput, 5, 1e-9)
            compare(findChild(plot, "inputText").text, "2.5")
            compare(findChild(plot, "outputText").text, "5.0")
            // Beyond the right edge the line stays at the area's width.
            mouseMove(area, 900, 10)
            compare(plot._measurePos, 400)
            fuzzyCompare(plot._curOutput, 20, 1e-9)
            mouseRelease(area, 900, 10)
            compare(plot._measurePos, 400)
            plot.update()
            compare(plot._measurePos, 0)
            compare(plot._curOutput, 0)
        }

        function test_zeroRangeStaysFinite() {
            var plot = createTemporaryObject(plotComponent, parent, { maxX: 0, maxY: 0 })
            plot.update()
            verify(isFinite(plot._curInput) && isFinite(plot._curOutput))
            compare(findChild(plot, "outputText").text, "0.0")
        }
    }
}
