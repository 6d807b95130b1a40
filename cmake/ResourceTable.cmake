# hl_resource_table(<target> <list file>)
# A static library holding the files a resource list names, with the lookups of
# platform/resources.h over them. The table is written at build time by
# tools/embed_resources.cpp; editing the list reconfigures, editing a listed
# file rebuilds.
function(hl_resource_table target list)
  get_filename_component(list "${list}" ABSOLUTE)
  get_filename_component(base "${list}" DIRECTORY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list}")
  file(STRINGS "${list}" lines)
  set(files "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(REGEX MATCH "^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+([^ \t]+)" matched "${line}")
    if(matched)
      list(APPEND files "${base}/${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND hl_embed_resources "${list}" "${base}" "${output}"
    DEPENDS hl_embed_resources "${list}" ${files}
    COMMENT "Embedding the resources of ${list}"
    VERBATIM)
  add_library(${target} STATIC "${output}" "${PROJECT_SOURCE_DIR}/platform/linux/resources.cpp")
endfunction()
