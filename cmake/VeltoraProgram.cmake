# veltora_add_program(<name> <sources...>)
#
# One executable of the one program folder: every program (marovex, curvista,
# glassel, echovar, servaro) and the simulated server box are built into
# build/bin and installed into one bin folder, so that a program that starts
# another one (the update notifier starts marovex) finds it beside itself.
include(GNUInstallDirs)

function(veltora_add_program name)
    add_executable(${name} ${ARGN})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
