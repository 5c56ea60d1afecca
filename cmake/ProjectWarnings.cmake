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
