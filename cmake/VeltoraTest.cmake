# veltora_add_test(<name>
#     SOURCES <files...>
#     [LIBRARIES <targets...>]
#     [LABELS <labels...>]            unit (default) or integration, gui, ...
#     [TIMEOUT <seconds>]             default 60
#     [RESOURCE_LOCK <locks...>]      for tests that need a fixed port on every address
#     [XVFB]                          run under xvfb-run (OpenGL, graphical effects)
#     [ENVIRONMENT <VAR=value...>]
#     [WRAPPER <command...>])         run the test through a command (exit 77 = skipped)
#
# Every test links Veltora::TestCommon (tests/common: the address registry and
# helpers). Every test runs headless: offscreen platform and the software Quick backend,
# unless it runs under Xvfb.
function(veltora_add_test name)
    cmake_parse_arguments(ARG "XVFB" "TIMEOUT"
        "SOURCES;LIBRARIES;LABELS;RESOURCE_LOCK;ENVIRONMENT;WRAPPER" ${ARGN})
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "veltora_add_test(${name}): SOURCES is required")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 60)
    endif()
    if(VELTORA_SANITIZE)
        # Sanitized code runs some times slower.
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 5")
    endif()
    if(NOT ARG_LABELS)
        set(ARG_LABELS unit)
    endif()

    add_executable(${name} ${ARG_SOURCES})
    if(VELTORA_SANITIZE)
        # Libraries stay loaded to the end, so that leak reports can name them.
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/keeplibrariesloaded.cpp)
    endif()
    target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBRARIES} Veltora::TestCommon Veltora::Options)

    if(ARG_XVFB)
        add_test(NAME ${name}
            COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
        set(env QT_QPA_PLATFORM=xcb)
    elseif(ARG_WRAPPER)
        add_test(NAME ${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
        set(env QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software)
    else()
        add_test(NAME ${name} COMMAND ${name})
        set(env QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software)
    endif()
    # Settings and data in test mode live under the home folder: one of the
    # build tree's own, so that suites of two build trees run side by side.
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-home)
    list(APPEND env QT_LOGGING_RULES=qt.qpa.*=false HOME=${CMAKE_BINARY_DIR}/test-home)
    if(VELTORA_SANITIZE)
        # Leaks of Qt's own that the project cannot mend, each with its reason.
        list(APPEND env LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan-qt.supp
            UBSAN_OPTIONS=print_stacktrace=1)
        if("gui" IN_LIST ARG_LABELS AND NOT ARG_XVFB)
            # Some suppressions name Qt Quick functions: real stacks are
            # needed (Qt is built without frame pointers), ten frames deep to
            # stay fast. They make a suite several times slower, so the suites
            # without a window (or QML scene) keep the quick ones, and so do
            # the suites on Xvfb: the software OpenGL driver runs far too
            # slowly with whole stacks, and its leaks are matched by library.
            list(APPEND env ASAN_OPTIONS=fast_unwind_on_malloc=0:malloc_context_size=10)
        endif()
    endif()
    # Last, so that what a test sets itself wins over the defaults above.
    list(APPEND env ${ARG_ENVIRONMENT})

    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${env}"
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}")
    if(ARG_RESOURCE_LOCK)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
    endif()
endfunction()
