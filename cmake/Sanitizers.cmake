# VADEVUZ_SANITIZE=address,undefined builds every target of the project with those sanitizers;
# any report ends the program. Frame pointers keep the reports' stacks readable at -O1.
set(VADEVUZ_SANITIZE "" CACHE STRING "Sanitizers to build with (for example address,undefined)")
if(VADEVUZ_SANITIZE)
  add_compile_options(-fsanitize=${VADEVUZ_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${VADEVUZ_SANITIZE})
endif()
