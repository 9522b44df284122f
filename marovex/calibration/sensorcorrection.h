#pragma once

// Reads the linear correction (gain k, offset d) of one raw quantity of a
// sensor from the server. k and d start at 1 and 0 and keep them where the
// answer holds none: for a sensor id below 1 (nothing is asked), for a null
// answer (nothing stored yet) and when the server does not answer; false
// only in that last case, so that callers never write the presets over a
// stored correction.
bool readSensorCorrection(int sensorID, int rawID, double *k, double *d);
