/*
 * Loads the racing artwork, then registers StartInstrument under the page name "racing".
 */
#include "racingpages.h"

#include "racingresources.h"
#include "registerpage.h"
#include "startinstrument.h"

void registerRacingPages()
{
    initRacingResources();
    registerPage<StartInstrument>("racing");
}
