#pragma once

#include <QByteArray>
#include <QtGlobal>

// Drawn without a screen, unless the environment chooses otherwise; call
// before the application object exists.
inline void useOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Widgets and Qt Quick drawn without a screen and without OpenGL, unless the
// environment chooses otherwise; call before the application object exists.
inline void useOffscreenQuick()
{
    useOffscreenPlatform();
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
}

// No debug lines and no warnings in the figures' way, unless the environment
// chooses otherwise; call before the application object exists.
inline void useQuietLogging()
{
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false;qml.debug=false;*.warning=false");
}
