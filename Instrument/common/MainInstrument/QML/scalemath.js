.pragma library

// Scale arithmetic shared by the dial and bar faces. Every function stays
// finite for an empty range, a step of 0 or less and values outside the scale.

// Value step between two numbered ticks: the configured step, or the smallest
// multiple of it that keeps the scale within maxLabels labels. 0 when the
// scale has a single label (no range, or no usable step).
function labelStep(range, step, maxLabels) {
    if (!(range > 0) || !isFinite(range) || !(step > 0) || !isFinite(step))
        return 0
    var intervals = Math.floor(range / step + 1e-9)
    if (intervals > maxLabels - 1)
        step *= Math.ceil(intervals / (maxLabels - 1))
    return isFinite(step) ? step : 0
}

// Numbered ticks on a scale of the given range with a step from labelStep.
function labelCount(range, step) {
    if (!(range > 0) || !(step > 0))
        return 1
    return Math.floor(range / step + 1e-9) + 1
}

// Part of the scale from minimum up to v, with v clamped into the scale:
// 0 at the minimum, 1 at the maximum, 0 on a scale without range.
function fraction(v, minimum, maximum) {
    var range = Math.abs(maximum - minimum)
    if (!(range > 0) || !isFinite(range))
        return 0
    var clamped = Math.min(Math.max(minimum, maximum), Math.max(Math.min(minimum, maximum), v))
    var f = (clamped - minimum) / range
    return isFinite(f) ? Math.min(1, Math.max(0, f)) : 0
}
