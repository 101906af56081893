# The descriptor's first word. Hosts check it before anything else, and some expect another
# value than 'QorP'. It is a setting of the 32-bit Windows library only: the native library's
# 64-bit layout is our own (brakkel-host and the tests load it), so it keeps 'QorP'.
#
#   cmake -DBRAKKEL_DESCRIPTOR_MAGIC=<four characters | 0x and 1 to 8 hex digits>
#
# brakkel_parse_descriptor_magic(<text> <hex-out> <error-out>): <hex-out> is "0x" and eight
# upper-case hex digits with the first character in the most significant byte; on a
# malformed text it is empty and <error-out> says why. Four characters that read as hex
# ("0x12") are taken as hex.
function(brakkel_parse_descriptor_magic text hex_out error_out)
  set(hex "")
  set(problem "")
  if(text MATCHES "^0[xX]([0-9a-fA-F]+)$")
    string(LENGTH "${CMAKE_MATCH_1}" digits)
    if(digits GREATER 8)
      set(problem "\"${text}\" has more than eight hex digits")
    else()
      set(hex "00000000${CMAKE_MATCH_1}")
      string(SUBSTRING "${hex}" ${digits} 8 hex)
    endif()
  elseif(text MATCHES "^[ -~][ -~][ -~][ -~]$")
    # Printable ASCII only, so that a character is one byte and every host reads it alike.
    string(HEX "${text}" hex)
  else()
    set(problem "\"${text}\" is neither four printable ASCII characters nor 0x and up to eight hex digits")
  endif()
  if(NOT hex STREQUAL "")
    string(TOUPPER "${hex}" hex)
    set(hex "0x${hex}")
  endif()
  set(${hex_out} "${hex}" PARENT_SCOPE)
  set(${error_out} "${problem}" PARENT_SCOPE)
endfunction()

# The setting itself, when included from the project (not from the parsing test).
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(BRAKKEL_DESCRIPTOR_MAGIC "QorP" CACHE STRING
      "The descriptor's first word in the 32-bit Windows library: four characters or 0x...")
  brakkel_parse_descriptor_magic("${BRAKKEL_DESCRIPTOR_MAGIC}" BRAKKEL_DESCRIPTOR_MAGIC_HEX
                                 problem)
  if(problem)
    message(FATAL_ERROR "BRAKKEL_DESCRIPTOR_MAGIC: ${problem}")
  endif()
  if(WIN32)
    # Defined only when it differs, so the usual build compiles exactly as before.
    if(NOT BRAKKEL_DESCRIPTOR_MAGIC_HEX STREQUAL "0x516F7250")
      add_compile_definitions(BRAKKEL_DESCRIPTOR_MAGIC=${BRAKKEL_DESCRIPTOR_MAGIC_HEX}u)
    endif()
    message(STATUS "Descriptor word: ${BRAKKEL_DESCRIPTOR_MAGIC} (${BRAKKEL_DESCRIPTOR_MAGIC_HEX})")
  elseif(NOT BRAKKEL_DESCRIPTOR_MAGIC_HEX STREQUAL "0x516F7250")
    message(WARNING "BRAKKEL_DESCRIPTOR_MAGIC applies to the 32-bit Windows library only; "
                    "this native tree keeps 'QorP' (Linux hosts load the LV2 bundle)")
    set(BRAKKEL_DESCRIPTOR_MAGIC_HEX "0x516F7250")
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/descriptor-magic.txt "${BRAKKEL_DESCRIPTOR_MAGIC_HEX}\n")
endif()
