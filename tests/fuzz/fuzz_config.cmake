# The fuzz build (-DVL42_FUZZ=ON, with CMAKE_CXX_COMPILER=clang++ and CMAKE_C_COMPILER=clang):
# every library is built with libFuzzer's coverage instrumentation and with AddressSanitizer
# and UndefinedBehaviorSanitizer; the targets in this folder add libFuzzer's own main. The
# tests and benchmarks are left out: this configuration exists only for the fuzz targets.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VL42_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
endif()
if(VL42_SANITIZE OR VL42_TSAN)
  message(FATAL_ERROR "VL42_FUZZ brings its own sanitizers; leave VL42_SANITIZE and VL42_TSAN off")
endif()

set(VL42_TESTS OFF)
set(VL42_BENCH OFF)

# GCC's spelling of the local-shadowing warning; clang's -Wshadow family differs.
list(REMOVE_ITEM VL42_WARNINGS -Wshadow=local)

add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -O1)
add_link_options(-fsanitize=address,undefined)
