pragma Singleton
import QtQuick 2.15
import GlobalState 1.0

// The QML documents' store of value definitions and live values: polls
// "getLiveData" every sampleFrequency ms while the server is connected.
QtObject {
    id: store

    property real curGpsTime: NaN
    property real curLongitude: 0
    property real curLatitude: 0
    property real curCOG: NaN
    property real curSOG: NaN
    property real curHeading: NaN
    property real curHeel: NaN
    property real curTWD: NaN
    property real curTWS: NaN
    property real curGPSStatus: NaN
    property real curMobLat: NaN
    property real curMobLon: NaN
    property real curTWDMax: 0
    property real curTWDMin: 0
    property var twsList: []
    property var activeValueIds: ({})
    property bool tripActive: false
    property bool manOverboard: false
    readonly property int sampleFrequency: 500
    property var __valueConfig: ({})
    property var __valueData: ({})

    signal updateData

    property Timer _poll: Timer {
        interval: store.sampleFrequency
        repeat: true
        triggeredOnStart: true
        running: WebAPI.connected
        onTriggered: {
            if (WebAPI.pending <= 1)
                WebAPI.poll("getLiveData", null, store.refreshData)
        }
    }

    // The number of key in data, or NaN when it is missing, no number or 0.
    function _nonZero(data, key) {
        var v = data[key]
        return (typeof v === "number" && v !== 0) ? v : NaN
    }

    function refreshData(data) {
        if (data === null || data === undefined || typeof data !== "object" || Array.isArray(data))
            return
        __valueData = data
        var date = _nonZero(data, "124")
        var time = _nonZero(data, "121")
        curGpsTime = (isNaN(date) || isNaN(time)) ? NaN : date * 86400.0 + time
        curLongitude = _nonZero(data, "120")
        curLatitude = _nonZero(data, "119")
        curHeading = _nonZero(data, "101")
        curHeel = _nonZero(data, "139")
        curTWD = _nonZero(data, "115")
        curTWS = _nonZero(data, "112")
        curSOG = _nonZero(data, "104")
        curCOG = _nonZero(data, "105")
        curGPSStatus = _nonZero(data, "123")
        curMobLat = _nonZero(data, "1360")
        curMobLon = _nonZero(data, "1361")
        manOverboard = !isNaN(_nonZero(data, "1360"))
        tripActive = !isNaN(_nonZero(data, "1339"))

        var active = activeValueIds
        var added = false
        var samples = twsList.slice()
        var twd = false
        for (var key in data) {
            if (key === "db_time" || key === "timestamp" || !__valueConfig.hasOwnProperty(key))
                continue
            if (active[key] !== true) {
                active[key] = true
                added = true
            }
            if (key === "115") {
                if (samples.length >= 10)
                    samples.shift()
                samples.push(data[key])
                twd = true
            }
        }
        if (added)
            activeValueIds = active
        if (twd) {
            twsList = samples
            curTWDMin = Math.min.apply(null, samples)
            curTWDMax = Math.max.apply(null, samples)
        }
        updateData()
    }

    function unitName(id) {
        return GlobalState.unitName(id)
    }

    function doConversion(val, unit) {
        return GlobalState.convertToUnit(val, unit)
    }

    function getConfig(vID) {
        var config = __valueConfig[String(vID)]
        if (config !== undefined && config !== null)
            return config
        return {
            "Name": "",
            "Unit": 0,
            "Type": 0,
            "Color": "grey",
            "TrailingDigits": 1,
            "LeadingDigits": 0
        }
    }

    function getValue(vID) {
        var v = __valueData[String(vID)]
        return typeof v === "number" ? v : NaN
    }

    function reloadDataDefinitions() {
        reloadDefinitionsThen(null)
    }
    // The same, then done(loaded): loaded is false when the reload failed
    // (the definitions stay as they were).
    function reloadDefinitionsThen(done) {
        console.log("Reloading data definitions")
        WebAPI.request("getValueConfig", null, function (result) {
            __valueConfig = (result !== null && typeof result === "object" && !Array.isArray(result)) ? result : {}
            if (typeof done === "function")
                done(true)
        }, true, function () {
            if (typeof done === "function")
                done(false)
        })
    }
}
