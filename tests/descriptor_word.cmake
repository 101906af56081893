# The tree `make magic` builds: the Windows library and host with another descriptor word.
# Included from the top level in place of the suites (BRAKKEL_TESTS is off there).
if(NOT WIN32 OR BRAKKEL_DESCRIPTOR_MAGIC_HEX STREQUAL "0x516F7250")
  message(FATAL_ERROR "BRAKKEL_DESCRIPTOR_WORD_TESTS wants a Windows tree built with another "
                      "word than 'QorP'")
endif()
if(NOT BRAKKEL_WIN32_TREE)
  message(FATAL_ERROR "BRAKKEL_DESCRIPTOR_WORD_TESTS wants BRAKKEL_WIN32_TREE, the usual tree")
endif()
set(BRAKKEL_TEST_PREFIX "${BRAKKEL_TEST_TAG}.")
if(NOT BRAKKEL_TEST_TAG)
  set(BRAKKEL_TEST_PREFIX "magic.")
endif()
add_test(NAME ${BRAKKEL_TEST_PREFIX}descriptor_word
  COMMAND ${PROJECT_SOURCE_DIR}/tests/tools/descriptor-word.sh ${PROJECT_SOURCE_DIR}
          ${CMAKE_BINARY_DIR} ${BRAKKEL_WIN32_TREE})
# Wine is prepared and stopped by the usual Windows tree's fixture in make test's run.
set_tests_properties(${BRAKKEL_TEST_PREFIX}descriptor_word PROPERTIES
  FIXTURES_REQUIRED wine LABELS wine)
