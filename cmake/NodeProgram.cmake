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
