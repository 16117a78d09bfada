# kivora_export_headers(<target>)
#
# Sources include headers by layer, "core/tally.h", so the common include
# folder would be the repository's root, which hands every layer's headers to
# whoever links any library. Instead each library exports a folder of its own
# in the build tree that holds only its own headers, each a one-line header
# forwarding to the source (compiler messages still name the source). A layer
# thus sees the headers of exactly the libraries it links.
function(kivora_export_headers target)
  get_filename_component(layer ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(exported ${CMAKE_CURRENT_BINARY_DIR}/exported)
  file(GLOB_RECURSE headers RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(header IN LISTS headers)
    file(CONFIGURE OUTPUT ${exported}/${layer}/${header}
      CONTENT "#pragma once\n#include \"${CMAKE_CURRENT_SOURCE_DIR}/${header}\"\n")
  endforeach()
  target_include_directories(${target} PUBLIC ${exported})
endfunction()
