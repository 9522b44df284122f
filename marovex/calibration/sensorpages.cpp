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
#include "menumanager.h"
#include "sensorcalibration.h"
#include "waypointcalibration.h"
#include "windcalibration.h"

namespace {

template<typename Page> void registerPage(const char *name)
{
    MenuManager::instance()->registerPage(
        QString::fromLatin1(name), [](QWidget *pageStack) -> QWidget * { return new Page(pageStack); });
}

} // namespace

void registerSensorPages()
{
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
