# Which 80-bit extended arithmetic the program computes with, for every target of the project.
#
# VADEVUZ_SOFTWARE_EXTENDED: every real in the project's software type. The x87 unit is the
# arithmetic on x86-64 (ON there too to check the software type against the hardware);
# elsewhere there is no x87 and the software type is the only one.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  option(VADEVUZ_SOFTWARE_EXTENDED "Compute every real with the software extended type" OFF)
else()
  set(VADEVUZ_SOFTWARE_EXTENDED ON CACHE BOOL
      "Compute every real with the software extended type (no x87 on this processor)" FORCE)
endif()
if(VADEVUZ_SOFTWARE_EXTENDED)
  target_compile_definitions(vadevuz_options INTERFACE VADEVUZ_SOFTWARE_EXTENDED)
endif()

# VADEVUZ_WIDE_PRODUCT_HALVES: the software type's 64 x 64 -> 128 products from four 32-bit
# products, as wasm32 forms them: ON to test that form on another processor.
option(VADEVUZ_WIDE_PRODUCT_HALVES "Form 128-bit products from 32-bit halves" OFF)
if(VADEVUZ_WIDE_PRODUCT_HALVES)
  target_compile_definitions(vadevuz_options INTERFACE VADEVUZ_WIDE_PRODUCT_HALVES)
endif()
