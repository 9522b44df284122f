# Warning and sanitizer flags, carried by an interface target that every
# project target links privately.
add_library(veltora_options INTERFACE)
add_library(Veltora::Options ALIAS veltora_options)
target_compile_options(veltora_options INTERFACE -Wall -Wextra)
target_compile_definitions(veltora_options INTERFACE
    QT_NO_FOREACH
    QT_DISABLE_DEPRECATED_BEFORE=0x050F00)
# GCC's "undefined" leaves out float-cast-overflow (a double converted to an
# integer type that cannot hold it): named on its own.
if(VELTORA_SANITIZE)
    set(veltora_sanitizers address,undefined,float-cast-overflow)
    target_compile_options(veltora_options INTERFACE
        -fsanitize=${veltora_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(veltora_options INTERFACE -fsanitize=${veltora_sanitizers})
endif()

# Fuzzing (scripts/fuzz, clang only): coverage for libFuzzer with ASan and
# UBSan; the fuzz targets link libFuzzer itself.
if(VELTORA_FUZZ)
    target_compile_options(veltora_options INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(veltora_options INTERFACE -fsanitize=address,undefined)
endif()
