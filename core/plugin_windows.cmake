# The Windows plug-in: PektChorus.dll, exporting only "main", with the editor's bitmaps as
# resources and the compiler's runtime linked in (flags from the toolchain file).
include(${PROJECT_SOURCE_DIR}/cmake/EditorBitmaps.cmake)
pekt_editor_resource_script(pekt_resource_script)

add_library(PektChorus MODULE plugin_entry_windows.cpp exports.def ${pekt_resource_script})
target_link_libraries(PektChorus PRIVATE pekt_core gdi32)
set_target_properties(PektChorus PROPERTIES PREFIX "" OUTPUT_NAME PektChorus
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR} RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
