#pragma once

#include <QString>

// The start of the full-window programs (Marovex, Glassel), in the order
// their main functions need it.
namespace ProgramStart {

// Before the application object exists: Qt's OpenGL through ANGLE and the
// screen's scale factor.
void setEnvironment();

// Organisation "Veltora" with its web domain, the program's name and
// version, and the 32 x 32 pixel global strut (the smallest touch target).
void setIdentity(const QString &name, const QString &version);

} // namespace ProgramStart
