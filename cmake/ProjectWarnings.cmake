# Warnings and floating-point flags shared by every target of the project.
# No option here may contract, reorder or widen floating-point operations:
# the results must match the x87 extended arithmetic bit for bit.
add_library(vadevuz_options INTERFACE)
target_compile_options(vadevuz_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -fno-fast-math -ffp-contract=off)
# WebAssembly rounds its floating point to nearest only: there is no mode to keep.
if(NOT EMSCRIPTEN)
  target_compile_options(vadevuz_options INTERFACE -frounding-math)
endif()

# What a program of the WebAssembly build needs to run as `node PROGRAM.js ARGS`: the module
# compiled before main() (node's fetch cannot load it), the host's files through node (the
# standard streams included), memory that grows, the exit code handed to node, and printf's
# long double in full (the tests' oracle).
add_library(vadevuz_node_program INTERFACE)
if(EMSCRIPTEN)
  target_link_options(vadevuz_node_program INTERFACE -sWASM_ASYNC_COMPILATION=0 -sNODERAWFS=1
                      -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
                      -sPRINTF_LONG_DOUBLE=1)
endif()

# Time limit of one test: under an emulator (a cross build) everything runs many times slower.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(VADEVUZ_TEST_TIMEOUT 1200)
else()
  set(VADEVUZ_TEST_TIMEOUT 120)
endif()

# vadevuz_add_test(NAME SOURCES... LIBS...): a GoogleTest executable registered with CTest,
# each of its tests with a time limit, so that one that never ends fails instead of hanging.
function(vadevuz_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main vadevuz_options
                        vadevuz_node_program)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT ${VADEVUZ_TEST_TIMEOUT})
endfunction()

# VADEVUZ_SANITIZE=address,undefined builds every target of the project with those sanitizers;
# any report ends the program. Frame pointers keep the reports' stacks readable at -O1.
set(VADEVUZ_SANITIZE "" CACHE STRING "Sanitizers to build with (for example address,undefined)")
if(VADEVUZ_SANITIZE)
  add_compile_options(-fsanitize=${VADEVUZ_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${VADEVUZ_SANITIZE})
endif()
