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
