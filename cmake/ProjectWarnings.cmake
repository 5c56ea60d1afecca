# Warnings and floating-point flags shared by every target of the project.
# No option here may contract, reorder or widen floating-point operations:
# the results must match the x87 extended arithmetic bit for bit.
add_library(vadevuz_options INTERFACE)
target_compile_options(vadevuz_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -fno-fast-math -ffp-contract=off -frounding-math)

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
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main vadevuz_options)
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
