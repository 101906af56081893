# The controls: behaviour tables natively with the scripted pointer and the virtual clock.
if(NOT CMAKE_CROSSCOMPILING)
  brakkel_add_test(controls_control_test
    SOURCES unit/controls_control_test.cpp
    LIBRARIES brakkel_controls)
  brakkel_attach_resources(controls_control_test)

  brakkel_add_test(controls_button_test
    SOURCES unit/controls_button_test.cpp
    LIBRARIES brakkel_controls)
  brakkel_attach_resources(controls_button_test)

  brakkel_add_test(controls_text_test
    SOURCES unit/controls_text_test.cpp
    LIBRARIES brakkel_controls)
  brakkel_attach_resources(controls_text_test)

  foreach(family knob fader)
    brakkel_add_test(controls_${family}_test
      SOURCES unit/controls_${family}_test.cpp
      LIBRARIES brakkel_controls)
    brakkel_attach_resources(controls_${family}_test)
  endforeach()
else()
  # Knobs and faders on GDI, with real input through xdotool on the shared X display;
  # alone, so that no other test's window is in the way of the pointer.
  brakkel_add_test(controls_knob_fader_win32_test
    SOURCES win32/controls_knob_fader_win32_test.cpp win32/gui_test_module.cpp
    LIBRARIES brakkel_controls brakkel_editor)
  brakkel_attach_resources(controls_knob_fader_win32_test)
  set_tests_properties(${BRAKKEL_TEST_PREFIX}controls_knob_fader_win32_test PROPERTIES
    RUN_SERIAL TRUE)
endif()

# The controls' drawing, the same expected pictures on both back-ends.
if(CMAKE_CROSSCOMPILING)
  set(controls_program_module win32/gui_test_module.cpp)
endif()
brakkel_add_test(controls_drawing_test
  SOURCES conformance/controls_drawing_test.cpp ${controls_program_module}
  LIBRARIES brakkel_controls)
brakkel_attach_resources(controls_drawing_test
  EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/conformance/gui_test_pictures.rc)
target_compile_definitions(controls_drawing_test PRIVATE
  BRAKKEL_EXPECTED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/conformance/controls_expected")

# In real windows under Wine; and a plug-in library with the same editor for a host driven
# from outside with real input.
if(CMAKE_CROSSCOMPILING)
  brakkel_add_test(controls_win32_test
    SOURCES win32/controls_win32_test.cpp win32/frame_window_driver_win32.cpp
      ${controls_program_module}
    LIBRARIES brakkel_editor)
  brakkel_attach_resources(controls_win32_test)
  # Colours read back from the screen of the shared X display: alone.
  set_tests_properties(${BRAKKEL_TEST_PREFIX}controls_win32_test PROPERTIES RUN_SERIAL TRUE)
endif()
brakkel_add_plugin(controls_test_plugin OUTPUT_NAME controls-test-plugin
  SOURCES plugin/ControlsTestEffect.cpp
  LIBRARIES brakkel_editor)
brakkel_attach_resources(controls_test_plugin)

# brakkel-host opens the controls test plug-in under Wine; xdotool drives it on the Xvfb
# display. One at a time: it owns the pointer and the keyboard focus.
if(CMAKE_CROSSCOMPILING)
  add_test(NAME ${BRAKKEL_TEST_PREFIX}controls_editor_input
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/e2e/controls_input_test.py
      ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(${BRAKKEL_TEST_PREFIX}controls_editor_input PROPERTIES
    FIXTURES_REQUIRED wine LABELS wine RUN_SERIAL TRUE)
endif()
