#include "installationpages.h"

#include "attitudecalibration.h"
#include "depthcalibration.h"
#include "gpscalibration.h"
#include "leewaycalibration.h"
#include "menumanager.h"
#include "telltalecalibration.h"

namespace {

template<typename Page> void registerPage(const char *name)
{
    MenuManager::instance()->registerPage(
        QString::fromLatin1(name), [](QWidget *pageStack) -> QWidget * { return new Page(pageStack); });
}

} // namespace

void registerInstallationPages()
{
#ifdef VELTORA_HAS_CALIBRATION_DRAWINGS
    Q_INIT_RESOURCE(calibration_drawings);
#endif
    registerPage<DepthCalibration>("depth");
    registerPage<GPSCalibration>("gps");
    registerPage<LeewayCalibration>("leeway");
    registerPage<AttitudeCalibration>("attitude");
    registerPage<TelltaleCalibration>("telltales");
}
