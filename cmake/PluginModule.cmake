# pekt_linux_plugin_module(<target> <exports map>)
#
# A plug-in library as Linux hosts load it: no "lib" prefix (hosts show the file name), built
# beside the other outputs, exporting only what the version script names, with no undefined
# symbols and, outside sanitizer builds, our C++ runtime inside, since hosts bring their own.
function(pekt_linux_plugin_module target exports_map)
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  target_link_options(${target} PRIVATE -Wl,--version-script=${exports_map} -Wl,--no-undefined)
  if(NOT PEKTCHORUS_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports_map})
endfunction()
