# Finds QwtPlot3D built for Qt 5 (Debian: libqwtplot3d-qt5-dev), which ships
# neither a CMake package nor a pkg-config file.
#
#   find_package(QwtPlot3D REQUIRED)
#
# Defines the imported target QwtPlot3D::QwtPlot3D: the headers (included as
# <qwt3d_surfaceplot.h>, ...) as system headers, the library qwtplot3d-qt5,
# and what its headers pull in: Qt5::OpenGL and GLU (<GL/glu.h>).
# Sets QwtPlot3D_FOUND, QwtPlot3D_INCLUDE_DIR, QwtPlot3D_LIBRARY and
# QwtPlot3D_VERSION (from qwt3d_global.h).

find_path(QwtPlot3D_INCLUDE_DIR
    NAMES qwt3d_surfaceplot.h
    PATH_SUFFIXES qwtplot3d qwtplot3d-qt5)
find_library(QwtPlot3D_LIBRARY NAMES qwtplot3d-qt5)

if(QwtPlot3D_INCLUDE_DIR AND EXISTS "${QwtPlot3D_INCLUDE_DIR}/qwt3d_global.h")
    file(STRINGS "${QwtPlot3D_INCLUDE_DIR}/qwt3d_global.h" _qwt3d_version_lines
        REGEX "#define QWT3D_(MAJOR|MINOR|PATCH)_VERSION")
    foreach(_part MAJOR MINOR PATCH)
        string(REGEX REPLACE ".*QWT3D_${_part}_VERSION ([0-9]+).*" "\\1" _qwt3d_${_part} "${_qwt3d_version_lines}")
    endforeach()
    set(QwtPlot3D_VERSION "${_qwt3d_MAJOR}.${_qwt3d_MINOR}.${_qwt3d_PATCH}")
endif()

find_package(Qt5 5.15 QUIET COMPONENTS OpenGL)
find_package(OpenGL QUIET COMPONENTS OpenGL)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QwtPlot3D
    REQUIRED_VARS QwtPlot3D_LIBRARY QwtPlot3D_INCLUDE_DIR Qt5OpenGL_FOUND OPENGL_GLU_FOUND
    VERSION_VAR QwtPlot3D_VERSION)

if(QwtPlot3D_FOUND AND NOT TARGET QwtPlot3D::QwtPlot3D)
    add_library(QwtPlot3D::QwtPlot3D UNKNOWN IMPORTED)
    set_target_properties(QwtPlot3D::QwtPlot3D PROPERTIES
        IMPORTED_LOCATION "${QwtPlot3D_LIBRARY}"
        INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${QwtPlot3D_INCLUDE_DIR}"
        INTERFACE_INCLUDE_DIRECTORIES "${QwtPlot3D_INCLUDE_DIR}"
        INTERFACE_LINK_LIBRARIES "Qt5::OpenGL;OpenGL::GLU;OpenGL::GL")
endif()

mark_as_advanced(QwtPlot3D_INCLUDE_DIR QwtPlot3D_LIBRARY)
