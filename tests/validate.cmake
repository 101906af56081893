# brakkel-host validate, and what it found in the effect.

# Parameter values no host should send: stored as sent, processed within limits.
brakkel_add_test(effect_limits_test
  SOURCES unit/effect_limits_test.cpp
  LIBRARIES brakkel_effect)

# validate against a plug-in that passes every check or, told so, fails one on purpose.
brakkel_add_plugin(faulty_test_plugin OUTPUT_NAME faulty-test-plugin
  SOURCES e2e/FaultyPlugin.cpp)

# The same for the editor checks: a plug-in with an editor, sound or with one fault.
brakkel_add_plugin(faulty_editor_test_plugin OUTPUT_NAME faulty-editor-test-plugin
  SOURCES e2e/FaultyEditorPlugin.cpp
  LIBRARIES brakkel_editor)

brakkel_add_test(app_validate_test
  SOURCES e2e/app_validate_test.cpp e2e/AppTestSupport.cpp
  LIBRARIES brakkel_hostapp
  DEPENDS brakkel-host faulty_test_plugin faulty_editor_test_plugin)

# The product library through every check: natively in the plain and the ASan+UBSan trees,
# under Wine for the DLL, and the checks with threads in the ThreadSanitizer tree. A fixed
# seed keeps the suite repeatable; `brakkel-host validate` without one draws a fresh seed.
# In the ThreadSanitizer tree the checks with threads run, the editor's among them (the
# headless editor opened, idling and closed while other threads process and automate).
if(TARGET brakkel_plugin)
  set(validate_args validate $<TARGET_FILE_NAME:brakkel_plugin> --seed 7)
  if(BRAKKEL_SANITIZE STREQUAL "thread")
    list(APPEND validate_args --only threads,instances,editor-cycles,editor-automation)
  endif()
  add_test(NAME ${BRAKKEL_TEST_PREFIX}validate.product COMMAND brakkel-host ${validate_args}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  if(BRAKKEL_SANITIZE STREQUAL "thread")
    # 500 editor cycles take minutes under ThreadSanitizer; 50 show the same races.
    set_tests_properties(${BRAKKEL_TEST_PREFIX}validate.product PROPERTIES
      ENVIRONMENT BRAKKEL_VALIDATE_EDITOR_CYCLES=50)
  endif()
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${BRAKKEL_TEST_PREFIX}validate.product PROPERTIES
      FIXTURES_REQUIRED wine LABELS wine)
  endif()
endif()
