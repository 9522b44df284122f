.pragma library

// The rules of the strip chart and the line plot as pure functions, so the
// components only draw what these compute.

// Adds one sample to a strip chart's state {points, min, max, avg} holding at
// most nSamples samples; a NaN sample is ignored. Without autoscale the range
// starts 1 % around the first sample and only ever widens.
function stripChartAdd(state, value, nSamples, autoscale) {
    if (isNaN(value))
        return state
    var points = state.points.slice()
    var limit = Math.max(1, nSamples)
    while (points.length >= limit)
        points.shift()
    points.push(value)
    var sum = 0
    var lo = points[0]
    var hi = points[0]
    for (var i = 0; i < points.length; ++i) {
        sum += points[i]
        lo = Math.min(lo, points[i])
        hi = Math.max(hi, points[i])
    }
    var min = state.min
    var max = state.max
    if (autoscale) {
        min = lo
        max = hi
    } else {
        if (isNaN(max)) {
            // Of 0.99 and 1.01 times a negative value, 1.01 times is the smaller.
            min = Math.min(0.99 * value, 1.01 * value)
            max = Math.max(0.99 * value, 1.01 * value)
        }
        min = Math.min(min, value)
        max = Math.max(max, value)
    }
    return { points: points, min: min, max: max, avg: sum / points.length }
}

function samplePeriodText(nSamples, updateRate) {
    return "Sample period = " + nSamples / (1000 / updateRate) + " seconds"
}

// Canvas coordinates of the samples; empty while the range has no width.
function stripChartPath(points, min, max, nSamples, width, height) {
    var path = []
    if (!(max > min) || nSamples <= 0)
        return path
    for (var i = 0; i < points.length; ++i)
        path.push({ x: i * (width / nSamples), y: height - (points[i] - min) / (max - min) * height })
    return path
}

// The curve's y at x = input. Two neighbouring points with equal x give the
// later point's y rather than a division by zero.
function interpolate(points, input) {
    if (!points || points.length === 0)
        return 0
    if (points.length === 1 || input < points[0].x)
        return points[0].y
    var last = points[points.length - 1]
    if (input > last.x)
        return last.y
    for (var i = 0; i < points.length - 1; ++i) {
        var a = points[i]
        var b = points[i + 1]
        if (b.x >= input) {
            if (b.x === a.x)
                return b.y
            return a.y + (input - a.x) * (b.y - a.y) / (b.x - a.x)
        }
    }
    return last.y
}

// The measuring line's x clamped to the plot area.
function clampMeasure(x, width) {
    return Math.max(0, Math.min(x, width))
}

// x of the measuring line's position, or minX while the area has no width.
function measureInput(pos, minX, maxX, width) {
    if (!(width > 0))
        return minX
    return minX + (maxX - minX) / width * pos
}

// Pixel position of a value on an axis of the given length; NaN (nothing to
// draw) for a zero or reversed range.
function axisPos(v, lo, hi, length) {
    if (!(hi > lo) && !(hi < lo))
        return NaN
    return (v - lo) / (hi - lo) * length
}
