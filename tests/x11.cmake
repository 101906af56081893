# Real X windows natively (the X11 back-end, brakkel-host's editor window) on a private Xvfb
# per build tree (scripts/x-display). The tests share its pointer and keyboard focus, so they
# run one at a time within a tree. Not under ThreadSanitizer, which Xlib's internals upset.
if(CMAKE_CROSSCOMPILING OR NOT BRAKKEL_X11 OR BRAKKEL_SANITIZE STREQUAL "thread")
  return()
endif()

set(x11_state ${CMAKE_BINARY_DIR}/x11)
set(x11_fixture ${BRAKKEL_TEST_PREFIX}x11)
add_test(NAME ${x11_fixture}.prepare
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/x-display --prepare ${x11_state})
add_test(NAME ${x11_fixture}.stop
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/x-display --stop ${x11_state})
set_tests_properties(${x11_fixture}.prepare PROPERTIES FIXTURES_SETUP ${x11_fixture})
set_tests_properties(${x11_fixture}.stop PROPERTIES FIXTURES_CLEANUP ${x11_fixture})
set(x11_test_properties FIXTURES_REQUIRED ${x11_fixture} RESOURCE_LOCK ${x11_fixture}.display)

# brakkel_add_x11_test(<name> SOURCES <sources...> [LIBRARIES <libs...>] [DEPENDS <targets...>])
function(brakkel_add_x11_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} X11::X11 ${BRAKKEL_GMOCK}
    ${BRAKKEL_GTEST_MAIN})
  target_compile_definitions(${name} PRIVATE BRAKKEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    BRAKKEL_X_STATE="${x11_state}")
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST TEST_PREFIX "${BRAKKEL_TEST_PREFIX}${name}."
    PROPERTIES ${x11_test_properties})
endfunction()

# The frame's window: the shared suite with the third driver.
brakkel_add_x11_test(gui_frame_window_x11_test
  SOURCES conformance/gui_frame_window_test.cpp x11/frame_window_driver_x11.cpp
  LIBRARIES brakkel_gui)
brakkel_attach_resources(gui_frame_window_x11_test)

# brakkel-host's editor in a real window, driven with xdotool like a user: the product's
# editor (the Windows editor test's scenario), closed by the window manager's close request
# and by Ctrl+C.
add_executable(x11_send_close x11/send_close.cpp)
set_target_properties(x11_send_close PROPERTIES OUTPUT_NAME x11-send-close)
target_link_libraries(x11_send_close PRIVATE X11::X11)
if(TARGET brakkel_plugin)
  add_test(NAME ${BRAKKEL_TEST_PREFIX}app_product_editor_x11
    COMMAND /usr/bin/python3 -B ${PROJECT_SOURCE_DIR}/tests/e2e/x11_editor_test.py
      ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(${BRAKKEL_TEST_PREFIX}app_product_editor_x11 PROPERTIES
    ${x11_test_properties} TIMEOUT 300)
endif()
# editor --play in the window: played to the file device over the test clock device, the
# panel driven meanwhile; the recording, its automation's render and the device's output
# compared.
if(TARGET brakkel_plugin AND TARGET alsa_test_clock)
  add_test(NAME ${BRAKKEL_TEST_PREFIX}app_player_x11
    COMMAND /usr/bin/python3 -B ${PROJECT_SOURCE_DIR}/tests/e2e/player_window_test.py native
      ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} $<TARGET_FILE:alsa_test_clock>)
  set_tests_properties(${BRAKKEL_TEST_PREFIX}app_player_x11 PROPERTIES
    ${x11_test_properties} TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()

# Knobs, faders and the text entry with real input.
brakkel_add_x11_test(controls_x11_test
  SOURCES x11/controls_x11_test.cpp
  LIBRARIES brakkel_editor)
brakkel_attach_resources(controls_x11_test)

# The effect's editor on the server: the headless golden images, pixel for pixel.
brakkel_add_x11_test(editor_x11_test
  SOURCES x11/editor_x11_test.cpp
  LIBRARIES brakkel_effect)
brakkel_attach_resources(editor_x11_test)
target_compile_definitions(editor_x11_test PRIVATE
  BRAKKEL_EXPECTED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/conformance/editor_expected")
