# veltora_add_artwork(<target> <resource name>
#     IMAGES <relative/path/drawing.svg[@WIDTHxHEIGHT][=alias]>...)
#
# The elements' images are drawn by the project as SVG sources and rasterised
# at build time (tools/svg-raster) to PNG files of the same relative path and
# name, e.g. QML/Compass/ring.svg@512x512 becomes qrc:/QML/Compass/ring.png.
# Without a size the drawing's own size is used; with an alias the PNG is
# served under that name instead (e.g. "=down_arrow" gives qrc:/down_arrow); a drawing listed again with
# another alias is served under both names, rasterised once at its first size. The PNGs go into one resource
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
        set(alias "")
        if(image MATCHES "^(.*)=([^=]+)$")
            set(image "${CMAKE_MATCH_1}")
            set(alias "${CMAKE_MATCH_2}")
        endif()
        string(REPLACE "@" ";" parts "${image}")
        list(GET parts 0 svg)
        list(LENGTH parts part_count)
        set(size "")
        if(part_count GREATER 1)
            list(GET parts 1 size)
        endif()
        string(REGEX REPLACE "\\.svg$" ".png" png "${svg}")
        if("${out_dir}/${png}" IN_LIST outputs)
            string(APPEND entries "        <file alias=\"${alias}\">${png}</file>\n")
            continue()
        endif()
        add_custom_command(
            OUTPUT "${out_dir}/${png}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
            # A sanitizer build of the tool must not fail the build on leaks at exit.
            COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                    $<TARGET_FILE:svg-raster> "${CMAKE_CURRENT_SOURCE_DIR}/${svg}" "${out_dir}/${png}" ${size}
            DEPENDS svg-raster "${CMAKE_CURRENT_SOURCE_DIR}/${svg}"
            COMMENT "Rasterising ${svg} ${size}"
            VERBATIM)
        if(alias)
            string(APPEND entries "        <file alias=\"${alias}\">${png}</file>\n")
        else()
            string(APPEND entries "        <file>${png}</file>\n")
        endif()
        list(APPEND outputs "${out_dir}/${png}")
    endforeach()
    file(MAKE_DIRECTORY "${out_dir}")
    _veltora_add_qrc(${target} ${name} "${qrc}" "${entries}")
endfunction()

# veltora_add_copied_resources(<target> <resource name> <prefix>
#     FILES <absolute path>...)
#
# Files that Debian packages install (fonts) are not kept in the tree: they
# are copied at build time into one resource file <resource name>.qrc under
# qrc:/<prefix>/<file name>. A missing file stops the configuration with the
# package to install (PACKAGE). A static library starts the resource with
# Q_INIT_RESOURCE(<resource name>).
function(veltora_add_copied_resources target name prefix)
    cmake_parse_arguments(ARG "" "PACKAGE" "FILES" ${ARGN})
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}")
    set(entries "")
    foreach(file IN LISTS ARG_FILES)
        if(NOT EXISTS "${file}")
            message(FATAL_ERROR "${file} is missing: install ${ARG_PACKAGE} (scripts/install-deps)")
        endif()
        get_filename_component(file_name "${file}" NAME)
        add_custom_command(
            OUTPUT "${out_dir}/${prefix}/${file_name}"
            COMMAND ${CMAKE_COMMAND} -E copy "${file}" "${out_dir}/${prefix}/${file_name}"
            DEPENDS "${file}"
            VERBATIM)
        string(APPEND entries "        <file>${prefix}/${file_name}</file>\n")
    endforeach()
    _veltora_add_qrc(${target} ${name} "${out_dir}/${name}.qrc" "${entries}")
endfunction()

# Writes the resource file with the given <file> entries and compiles it into
# the target under the resource name.
function(_veltora_add_qrc target name qrc entries)
    file(CONFIGURE OUTPUT "${qrc}" CONTENT
        "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/\">\n${entries}    </qresource>\n</RCC>\n")
    set_property(SOURCE "${qrc}" PROPERTY SKIP_AUTORCC ON)
    qt5_add_resources(rcc_sources "${qrc}" OPTIONS -name ${name})
    target_sources(${target} PRIVATE ${rcc_sources})
endfunction()
