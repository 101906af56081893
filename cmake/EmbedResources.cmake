# Script mode: writes OUTPUT, a C++ source holding every BITMAP of the resource script
# SCRIPT as bytes under its number, registered with the headless back-end before main.
#   cmake -DSCRIPT=<file.rc> -DOUTPUT=<file.cpp> -P EmbedResources.cmake
get_filename_component(dir ${SCRIPT} DIRECTORY)
file(STRINGS ${SCRIPT} lines)

# Names of numbers come from the headers the script includes.
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*#include[ \t]+\"([^\"]+)\"")
    file(STRINGS ${dir}/${CMAKE_MATCH_1} defines REGEX "^#define[ \t]+[A-Za-z0-9_]+[ \t]+[0-9]+")
    foreach(define IN LISTS defines)
      if(define MATCHES "^#define[ \t]+([A-Za-z0-9_]+)[ \t]+([0-9]+)")
        set(id_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
      endif()
    endforeach()
  endif()
endforeach()

set(arrays "")
set(entries "")
set(count 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[ \t]*([A-Za-z0-9_]+)[ \t]+BITMAP[ \t]+\"([^\"]+)\"")
    continue()
  endif()
  set(name ${CMAKE_MATCH_1})
  set(file ${CMAKE_MATCH_2})
  if(name MATCHES "^[0-9]+$")
    set(number ${name})
  elseif(DEFINED id_${name})
    set(number ${id_${name}})
  else()
    message(FATAL_ERROR "${SCRIPT} names ${name}, which no included header defines")
  endif()
  file(READ ${dir}/${file} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # A line break every 16 bytes keeps the generated file readable by tools.
  string(REGEX REPLACE "(0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],0x[0-9a-f][0-9a-f],)" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "// ${file}\nconst unsigned char kBitmap${number}[] = {\n${bytes}};\n\n")
  string(APPEND entries "    {${number}, kBitmap${number}, ${size}},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} lists no BITMAP")
endif()

file(WRITE ${OUTPUT}.tmp
"// Generated from ${SCRIPT} by cmake/EmbedResources.cmake. Do not edit.
#include \"gui/platform/headless/Headless.h\"

namespace {

${arrays}const headless::EmbeddedResource kResources[] = {
${entries}};

struct Registration {
  Registration() { headless::registerResources(kResources, ${count}); }
};
const Registration registration;

}  // namespace
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
