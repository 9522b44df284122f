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

// Samples a history canvas holds: one per pixel row, at least one.
function historyCapacity(height) {
    return Math.max(1, Math.floor(height))
}

// Degree values (unit 3) are unwrapped to within 180 degrees of the sample
// before them, so 359 and 1 lie 2 degrees apart rather than 358.
function unwrapDegrees(previous, value) {
    if (isNaN(previous))
        return value
    var v = value
    while (v - previous > 180)
        v -= 360
    while (v - previous < -180)
        v += 360
    return v
}

// Minimum, maximum and mean of a history's samples.
function historyStats(points) {
    if (points.length === 0)
        return { min: 0, max: 0, avg: 0 }
    var lo = points[0]
    var hi = points[0]
    var sum = 0
    for (var i = 0; i < points.length; ++i) {
        lo = Math.min(lo, points[i])
        hi = Math.max(hi, points[i])
        sum += points[i]
    }
    return { min: lo, max: hi, avg: sum / points.length }
}

// Appends a sample to a history of at most `capacity` samples.
function historyAdd(points, value, capacity, degrees) {
    var next = points.slice()
    var v = degrees && next.length > 0 ? unwrapDegrees(next[next.length - 1], value) : value
    while (next.length >= Math.max(1, capacity))
        next.shift()
    next.push(v)
    return next
}

// x of a sample on a history canvas; a flat history lies in the middle.
function historyX(v, min, max, width) {
    if (!(max > min))
        return width / 2
    return (v - min) / (max - min) * width
}

// A degree value shown from 0 to 360.
function degreesShown(v) {
    var d = v % 360
    return d < 0 ? d + 360 : d
}
