# `cmake --install <build folder>` copies the plug-in into the user's VST 2 folder: the one named
# by PEKTCHORUS_VST_DIR if set at configure time, else the first entry of VST_PATH at install
# time, else ~/.vst. DESTDIR is honoured.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(PEKTCHORUS_VST_DIR "" CACHE PATH
  "Folder cmake --install copies the plug-in into (empty: first entry of VST_PATH, else ~/.vst)")

install(CODE "set(PEKTCHORUS_PLUGIN_FILE \"$<TARGET_FILE:PektChorus>\")
set(PEKTCHORUS_VST_DIR \"${PEKTCHORUS_VST_DIR}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_plugin_script.cmake)
