/*
 * Sets the process environment and the application identity for the full-window programs;
 * setEnvironment runs before the application object exists.
 */
#include "programstart.h"

#include <QApplication>
#include <QSize>

namespace ProgramStart {

void setEnvironment()
{
    qputenv("QT_OPENGL", "angle");
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
}

void setIdentity(const QString &name, const QString &version)
{
    QApplication::setOrganizationName(QStringLiteral("Veltora"));
    QApplication::setOrganizationDomain(QStringLiteral("veltora.com"));
    QApplication::setApplicationName(name);
    QApplication::setApplicationVersion(version);

    // setGlobalStrut is deprecated, so its warning is silenced around this call only.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setGlobalStrut(QSize(32, 32));
    QT_WARNING_POP
}

} // namespace ProgramStart
