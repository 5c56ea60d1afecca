# Build for WebAssembly (wasm32) with Debian's emscripten: every real in the software extended
# type, GMP from the cache that scripts/setup_wasm.sh fills, programs and tests run under node.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(vadevuz_cache_home "$ENV{XDG_CACHE_HOME}")
else()
  set(vadevuz_cache_home "$ENV{HOME}/.cache")
endif()
set(VADEVUZ_WASM_GMP_PREFIX "${vadevuz_cache_home}/vadevuz/gmp-wasm/current" CACHE PATH
    "GMP built for wasm32 (scripts/setup_wasm.sh)")
if(NOT EXISTS "${VADEVUZ_WASM_GMP_PREFIX}/lib/pkgconfig/gmp.pc")
  message(FATAL_ERROR "No GMP for wasm32 in ${VADEVUZ_WASM_GMP_PREFIX}: run scripts/setup_wasm.sh")
endif()
set(ENV{PKG_CONFIG_LIBDIR} "${VADEVUZ_WASM_GMP_PREFIX}/lib/pkgconfig")
list(APPEND CMAKE_FIND_ROOT_PATH "${VADEVUZ_WASM_GMP_PREFIX}")

# emscripten's optimiser, run at each link, finds its JavaScript modules among Debian's node
# modules (the node on PATH may not be Debian's).
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
find_program(VADEVUZ_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VADEVUZ_NODE})

# C++ exceptions carry the program's errors: caught, not aborted on.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
# binaryen inlines every function that has one caller, whatever its size, and so made one
# function of the software loop's twenty; V8 runs a function in its baseline code until its
# optimising compiler is done with it, which for one that large comes late in a long sum
# (docs/webassembly.md has the times). Functions up to 1 000 instructions are still inlined.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-fexceptions -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=1000")
