/*
 * Registers the five installation page types under their menu keys, loading the drawing resources
 * first when the build defines VELTORA_HAS_CALIBRATION_DRAWINGS.
 */
#include "installationpages.h"

#include "attitudecalibration.h"
#include "depthcalibration.h"
#include "gpscalibration.h"
#include "leewaycalibration.h"
#include "registerpage.h"
#include "telltalecalibration.h"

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
