#pragma once

#include <QString>

// The start of the programs, in the order their main functions need it:
// the full-window programs (Marovex, Glassel) take setEnvironment and
// setIdentity, the service tool (Servaro) only the scale factor and the
// organisation.
namespace ProgramStart {

// Before the application object exists: the screen's scale factor.
void setScaleEnvironment();
// ... and Qt's OpenGL through ANGLE besides.
void setEnvironment();

// Organisation "Veltora" with its web domain, the program's name and version.
void setOrganisation(const QString &name, const QString &version);
// ... and the 32 x 32 pixel global strut (the smallest touch target).
void setIdentity(const QString &name, const QString &version);

} // namespace ProgramStart
