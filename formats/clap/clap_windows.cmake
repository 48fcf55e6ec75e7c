# The Windows CLAP plug-in: PektChorus.clap, a DLL exporting only clap_entry, with the editor's
# bitmaps as resources as in PektChorus.dll and the compiler's runtime linked in.
include(${PROJECT_SOURCE_DIR}/cmake/EditorBitmaps.cmake)
pekt_editor_resource_script(pekt_clap_resource_script)

add_library(PektChorusClap MODULE ${pekt_clap_sources} clap_module_windows.cpp ${pekt_clap_resource_script})
target_link_libraries(PektChorusClap PRIVATE pekt_clap_parts pekt_format_adapter gdi32)
target_compile_definitions(PektChorusClap PRIVATE PEKTCHORUS_VERSION="${PROJECT_VERSION}")
set_target_properties(PektChorusClap PROPERTIES PREFIX "" OUTPUT_NAME PektChorus SUFFIX .clap
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR} RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
