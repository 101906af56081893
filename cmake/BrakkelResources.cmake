# The editor's pictures as resources of a program or library.
#
#   brakkel_attach_resources(<target> [EXTRA <script.rc>...])
#
# makes the bitmaps of resources/brakkel.rc, and of any further resource scripts given
# (tests use their own pictures), loadable by number from <target> through Bitmap:
# - win32: the scripts are compiled into the target by windres, so LoadBitmap and
#   FindResource on the module's handle find them;
# - headless: the same .bmp files, compiled into an object as byte arrays that register
#   themselves with the back-end before main, are linked into the target.
# A script lists pictures as `<number or name> BITMAP "<file>"`, file names relative to the
# script's folder, names defined by `#define` in a header the script includes.
# The target also links brakkel_gui (keyword signature, PRIVATE).

# Headless: the object library holding the pictures of one script, made once per script.
function(_brakkel_embedded_object script out_var)
  string(MD5 key "${script}")
  string(SUBSTRING "${key}" 0 8 key)
  get_filename_component(stem "${script}" NAME_WE)
  set(name brakkel_embedded_${stem}_${key})
  if(NOT TARGET ${name})
    get_filename_component(dir "${script}" DIRECTORY)
    file(STRINGS ${script} lines REGEX "BITMAP|#include")
    set(inputs ${script})
    foreach(line IN LISTS lines)
      if(line MATCHES "\"([^\"]+)\"")
        list(APPEND inputs ${dir}/${CMAKE_MATCH_1})
      endif()
    endforeach()
    set(output ${CMAKE_BINARY_DIR}/generated/${name}.cpp)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DSCRIPT=${script} -DOUTPUT=${output}
              -P ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
      DEPENDS ${inputs} ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
      COMMENT "Embedding the pictures of ${stem}.rc"
      VERBATIM)
    add_library(${name} OBJECT ${output})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  set(${out_var} ${name} PARENT_SCOPE)
endfunction()

function(brakkel_attach_resources target)
  cmake_parse_arguments(ARG "" "" "EXTRA" ${ARGN})
  set(scripts ${PROJECT_SOURCE_DIR}/resources/brakkel.rc)
  foreach(script IN LISTS ARG_EXTRA)
    get_filename_component(script "${script}" ABSOLUTE)
    list(APPEND scripts ${script})
  endforeach()
  foreach(script IN LISTS scripts)
    if(BRAKKEL_PLATFORM STREQUAL "win32")
      get_filename_component(dir "${script}" DIRECTORY)
      target_sources(${target} PRIVATE ${script})
      # windres looks for the .bmp files named in the script along the include path.
      target_include_directories(${target} PRIVATE ${dir})
      file(GLOB pictures ${dir}/*.bmp ${dir}/*.h)
      set_property(SOURCE ${script} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
        ${pictures})
    else()
      _brakkel_embedded_object(${script} object)
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${object}>)
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE brakkel_gui)
endfunction()
