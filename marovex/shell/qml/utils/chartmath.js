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

// --- Chart ---

// Metres per pixel of a web-mercator map at the given latitude (degrees).
function mapResolution(latitude, zoom) {
    var lat = isFinite(latitude) ? latitude : 0
    return 156543.04 * Math.cos(lat * Math.PI / 180) / Math.pow(2, zoom)
}

// The text under the 100 px scale bar: no decimals above 9.99 nm, else one.
function scaleText(resolution) {
    var nm = resolution * 100 / 1852
    return " " + (nm > 9.99 ? nm.toFixed(0) : nm.toFixed(1)) + " nm"
}

// Great-circle distance in metres between two {latitude, longitude}.
function distanceMetres(a, b) {
    var r = 6371008.8
    var p1 = a.latitude * Math.PI / 180
    var p2 = b.latitude * Math.PI / 180
    var dp = p2 - p1
    var dl = (b.longitude - a.longitude) * Math.PI / 180
    var h = Math.sin(dp / 2) * Math.sin(dp / 2) + Math.cos(p1) * Math.cos(p2) * Math.sin(dl / 2) * Math.sin(dl / 2)
    return 2 * r * Math.asin(Math.min(1, Math.sqrt(h)))
}

// True for a usable position: both coordinates finite numbers.
function validPosition(latitude, longitude) {
    return typeof latitude === "number" && typeof longitude === "number" && isFinite(latitude)
           && isFinite(longitude)
}

// The track after a new position, oldest first: a jump of more than 100 m
// starts it anew; it holds at most `limit` points.
function trackAdd(track, position, limit) {
    var next = track.slice()
    if (next.length > 0 && distanceMetres(next[next.length - 1], position) > 100)
        next = []
    while (next.length >= limit)
        next.shift()
    next.push({ latitude: position.latitude, longitude: position.longitude })
    return next
}

// The radius in metres of the man-overboard mark.
function mobRadius(resolution) {
    return Math.max(4 * resolution, 4)
}

// The flags of a wind barb for a true wind speed as delivered: a list of
// {x0, x1, y1}, a line from (x0, 0) to (x1, y1) each; none at all (no barb)
// at or below 1.0.
function barbFlags(speed) {
    if (!(speed > 1.0))
        return null
    var flags = []
    var steps = [{ from: 5, full: 10, x: 50 }, { from: 15, full: 20, x: 42 }, { from: 25, full: 30, x: 34 }]
    for (var i = 0; i < steps.length; ++i) {
        var s = steps[i]
        if (speed < s.from)
            break
        if (speed >= s.full)
            flags.push({ x0: s.x, x1: s.x + 10, y1: 15 })
        else
            flags.push({ x0: s.x, x1: s.x + 5, y1: 7.5 })
    }
    return flags
}

// --- Compass ---

// Angle in degrees, counter-clockwise from east, of the compass label i
// (i x 30 degrees) for the card's heading h.
function compassLabelAngle(i, h) {
    var a = 90 - 30 * i + h
    return a < 0 ? a + 360 : a
}

// The true wind direction spread as a canvas arc in the card's frame: start
// and end angles in radians and the direction, so the shorter arc is drawn.
function spreadArc(minimum, maximum) {
    return {
        start: (minimum - 90) * Math.PI / 180,
        end: (maximum - 90) * Math.PI / 180,
        anticlockwise: Math.abs(maximum - minimum) > 180
    }
}
