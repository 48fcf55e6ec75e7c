# pekt_editor_bitmaps(<ids variable> <files variable>)
#
# The editor's bitmaps as editor/editor_layout.h lists them, for every scale it lists: resource
# ids and file names in editor/resources, scale by scale in the header's order. Changing the
# header re-runs CMake.
function(pekt_editor_bitmaps ids_var files_var)
  set(header ${PROJECT_SOURCE_DIR}/editor/editor_layout.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  set(pattern "^inline constexpr Bitmap k[A-Za-z]+Bitmap{([0-9]+), \"([^\"]+)\"};")
  file(STRINGS ${header} lines REGEX "${pattern}")
  set(scale_pattern "^    {[0-9.]+, ([0-9]+), \"([^\"]*)\"},")
  file(STRINGS ${header} scale_lines REGEX "${scale_pattern}")
  if(NOT lines OR NOT scale_lines)
    message(FATAL_ERROR "no bitmaps or no scales found in ${header}")
  endif()
  set(ids "")
  set(files "")
  foreach(scale_line IN LISTS scale_lines)
    string(REGEX MATCH "${scale_pattern}" match "${scale_line}")
    set(offset ${CMAKE_MATCH_1})
    set(suffix "${CMAKE_MATCH_2}")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "${pattern}" match "${line}")
      math(EXPR id "${CMAKE_MATCH_1} + ${offset}")
      string(REGEX REPLACE "\\.bmp$" "${suffix}.bmp" file "${CMAKE_MATCH_2}")
      list(APPEND ids ${id})
      list(APPEND files ${file})
    endforeach()
  endforeach()
  set(${ids_var} ${ids} PARENT_SCOPE)
  set(${files_var} ${files} PARENT_SCOPE)
endfunction()

# pekt_editor_resource_script(<script variable>)
#
# Writes the Windows resource script of the editor's bitmaps into the current binary folder (one
# BITMAP line per bitmap, the files looked up in editor/resources) and sets what the resource
# compiler needs to build it in the current folder: the include folder and the bitmaps it
# depends on, so it runs again when one of them changes.
function(pekt_editor_resource_script script_var)
  pekt_editor_bitmaps(bitmap_ids bitmaps)
  set(bitmap_dir ${PROJECT_SOURCE_DIR}/editor/resources)
  list(TRANSFORM bitmaps PREPEND ${bitmap_dir}/ OUTPUT_VARIABLE bitmap_files)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/editor_bitmaps.rc)
  set(lines "// Generated from editor/editor_layout.h by cmake/EditorBitmaps.cmake; do not edit.\n")
  foreach(id bitmap IN ZIP_LISTS bitmap_ids bitmaps)
    string(APPEND lines "${id} BITMAP \"${bitmap}\"\n")
  endforeach()
  file(CONFIGURE OUTPUT ${script} CONTENT "${lines}")
  set_source_files_properties(${script} PROPERTIES
    INCLUDE_DIRECTORIES "${bitmap_dir}"
    OBJECT_DEPENDS "${bitmap_files}")
  set(${script_var} ${script} PARENT_SCOPE)
endfunction()
