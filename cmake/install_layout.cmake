# `cmake --install` lays files out as the Debian package does (scripts/package), under
# CMAKE_INSTALL_PREFIX (default /usr/local; DESTDIR honoured):
#   lib/vst/PektChorus.so                  the folder Linux VST 2 hosts scan
#   lib/lv2/PektChorus.lv2/                the LV2 bundle, where LV2 hosts look
#   lib/clap/PektChorus.clap               the folder Linux CLAP hosts scan
#   lib/vst3/PektChorus.vst3/              the VST 3 bundle, where Linux VST 3 hosts look
#   bin/pektchorus-render                  finds the plug-in there (tools/plugin_search.h)
#   share/man/man1/pektchorus-render.1
#   share/doc/pektchorus/                  README.md, copyright, the embedded font's licence
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(PEKTCHORUS_VST_DIR "lib/vst" CACHE STRING
  "Folder the plug-in is installed into: relative to the install prefix, or absolute")
if(PEKTCHORUS_VST_DIR STREQUAL "")
  # Build folders configured before this layout cached an empty value.
  set(PEKTCHORUS_VST_DIR "lib/vst" CACHE STRING "" FORCE)
endif()

set(PEKTCHORUS_LV2_DIR "lib/lv2" CACHE STRING
  "Folder the LV2 bundle is installed into: relative to the install prefix, or absolute")

install(TARGETS PektChorus LIBRARY DESTINATION "${PEKTCHORUS_VST_DIR}")
install(TARGETS PektChorus_lv2 PektChorus_lv2_ui LIBRARY DESTINATION "${PEKTCHORUS_LV2_DIR}/PektChorus.lv2")
install(FILES ${PEKT_LV2_BUNDLE}/manifest.ttl ${PEKT_LV2_BUNDLE}/PektChorus.ttl
  DESTINATION "${PEKTCHORUS_LV2_DIR}/PektChorus.lv2")
install(TARGETS PektChorusClap LIBRARY DESTINATION lib/clap)
install(TARGETS PektChorusVst3 LIBRARY DESTINATION lib/vst3/PektChorus.vst3/Contents/${PEKT_VST3_ARCH_FOLDER})
if(TARGET PektChorus_vst3_moduleinfo)
  install(FILES ${PEKT_VST3_BUNDLE}/Contents/Resources/moduleinfo.json
    DESTINATION lib/vst3/PektChorus.vst3/Contents/Resources)
endif()
install(TARGETS pektchorus-render RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/tools/pektchorus-render.1 DESTINATION share/man/man1)
install(FILES
  ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/packaging/copyright
  ${PROJECT_SOURCE_DIR}/host/gui/fonts/LiberationSans-LICENSE.txt
  DESTINATION share/doc/pektchorus)

# The release scripts read the version from here: CMake's project version is the only one.
file(WRITE "${PROJECT_BINARY_DIR}/pektchorus-version.txt" "${PROJECT_VERSION}\n")
