# Warning and sanitizer flags, carried by an interface target that every
# project target links privately.
add_library(veltora_options INTERFACE)
add_library(Veltora::Options ALIAS veltora_options)
target_compile_options(veltora_options INTERFACE -Wall -Wextra)
target_compile_definitions(veltora_options INTERFACE
    QT_NO_FOREACH
    QT_DISABLE_DEPRECATED_BEFORE=0x050F00)
if(VELTORA_SANITIZE)
    target_compile_options(veltora_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(veltora_options INTERFACE -fsanitize=address,undefined)
endif()
