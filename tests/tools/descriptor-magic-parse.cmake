# The forms -DBRAKKEL_DESCRIPTOR_MAGIC takes: cmake -P descriptor-magic-parse.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/DescriptorMagic.cmake)
set(failures 0)
# text | expected word, "-" when the text is refused
foreach(row "QorP|0x516F7250" "Brk1|0x42726B31" "a b~|0x6120627E" "0x1|0x00000001"
            "0Xdeadbeef|0xDEADBEEF" "0x0|0x00000000" "0x12|0x00000012"
            "QorPQ|-" "Qor|-" "0x|-" "0x123456789|-" "0xg0000000|-" "Qo\tP|-" "Qoré|-")
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 text)
  list(GET fields 1 expected)
  if(expected STREQUAL "-")
    set(expected "")
  endif()
  brakkel_parse_descriptor_magic("${text}" word problem)
  if(NOT word STREQUAL expected OR (expected STREQUAL "" AND problem STREQUAL ""))
    message(SEND_ERROR "\"${text}\": got \"${word}\" (${problem}), expected \"${expected}\"")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} forms read wrongly")
endif()
