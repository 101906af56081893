# brakkel_add_plugin(<target> OUTPUT_NAME <name> SOURCES <sources...> [LIBRARIES <libs...>])
#
# A plug-in library of this ABI: the exported entry and module-start hook, the framework,
# and the library's own sources (which define createEffect). Only `main` is exported.
function(brakkel_add_plugin target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES} $<TARGET_OBJECTS:brakkel_entry>)
  target_link_libraries(${target} PRIVATE brakkel_framework ${ARG_LIBRARIES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${ARG_OUTPUT_NAME}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    # The module-definition file renames the C++ function to the export `main`.
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/host/plugin.def)
  else()
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/host/plugin.map)
    # Sanitizer runtimes come with the loading program, so only plain builds insist that a
    # plug-in resolves every symbol itself.
    if(NOT BRAKKEL_FUZZ AND NOT BRAKKEL_SANITIZE)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
endfunction()
