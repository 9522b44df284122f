/*
 * Fills the menu manager's page table with the calibration pages. Each registerPage call stores a
 * factory, so no page is built here.
 */
#include "sensorpages.h"

#include "alarmsetup.h"
#include "bscalibration.h"
#include "contextcalibration.h"
#include "enginecalibration.h"
#include "envcalibration.h"
#include "externalprocessor.h"
#include "headingcalibration.h"
#include "linearcalibration.h"
#include "loadcellcalibration.h"
#include "registerpage.h"
#include "sensorcalibration.h"
#include "waypointcalibration.h"
#include "windcalibration.h"

void registerSensorPages()
{
    // These strings are the keys under which the menu finds each page, so a renamed key leaves its
    // page unreachable under the old name.
    registerPage<SensorCalibration>("sensors");
    registerPage<EnvCalibration>("environment");
    registerPage<EngineCalibration>("engine");
    registerPage<ExternalProcessor>("extprocessor");
    registerPage<WaypointCalibration>("waypoints");
    registerPage<ContextCalibration>("context");
    registerPage<AlarmSetup>("alarms");
    registerPage<WindCalibration>("wind");
    registerPage<HeadingCalibration>("heading");
    registerPage<LinearCalibration>("linearchan");
    registerPage<LoadCellCalibration>("loadcells");
    registerPage<BSCalibration>("boatspeed");
}
