# veltora_add_artwork(<target> <resource name>
#     IMAGES <relative/path/drawing.svg[@WIDTHxHEIGHT]>...)
#
# The elements' images are drawn by the project as SVG sources and rasterised
# at build time (tools/svg-raster) to PNG files of the same relative path and
# name, e.g. QML/Compass/ring.svg@512x512 becomes qrc:/QML/Compass/ring.png.
# Without a size the drawing's own size is used. The PNGs go into one resource
# file <resource name>.qrc added to the target; a static library starts it with
# Q_INIT_RESOURCE(<resource name>) under #ifdef VELTORA_HAS_<RESOURCE NAME>,
# which is defined once the list holds a drawing.
function(veltora_add_artwork target name)
    cmake_parse_arguments(ARG "" "" "IMAGES" ${ARGN})
    if(NOT ARG_IMAGES)
        return()
    endif()
    string(TOUPPER "${name}" upper_name)
    target_compile_definitions(${target} PRIVATE VELTORA_HAS_${upper_name})
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}")
    set(qrc "${out_dir}/${name}.qrc")
    set(entries "")
    set(outputs "")
    foreach(image IN LISTS ARG_IMAGES)
        string(REPLACE "@" ";" parts "${image}")
        list(GET parts 0 svg)
        list(LENGTH parts part_count)
        set(size "")
        if(part_count GREATER 1)
            list(GET parts 1 size)
        endif()
        string(REGEX REPLACE "\\.svg$" ".png" png "${svg}")
        add_custom_command(
            OUTPUT "${out_dir}/${png}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
            # A sanitizer build of the tool must not fail the build on leaks at exit.
            COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                    $<TARGET_FILE:svg-raster> "${CMAKE_CURRENT_SOURCE_DIR}/${svg}" "${out_dir}/${png}" ${size}
            DEPENDS svg-raster "${CMAKE_CURRENT_SOURCE_DIR}/${svg}"
            COMMENT "Rasterising ${svg} ${size}"
            VERBATIM)
        string(APPEND entries "        <file>${png}</file>\n")
        list(APPEND outputs "${out_dir}/${png}")
    endforeach()
    file(MAKE_DIRECTORY "${out_dir}")
    file(CONFIGURE OUTPUT "${qrc}" CONTENT
        "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/\">\n${entries}    </qresource>\n</RCC>\n")
    set_property(SOURCE "${qrc}" PROPERTY SKIP_AUTORCC ON)
    qt5_add_resources(rcc_sources "${qrc}" OPTIONS -name ${name})
    target_sources(${target} PRIVATE ${rcc_sources})
endfunction()
