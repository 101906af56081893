# The view toolkit. The drawing table runs on both back-ends; value types, views and the
# headless back-end's own parts natively; GDI hygiene, fonts and windows under Wine.
set(gui_test_pictures ${CMAKE_CURRENT_SOURCE_DIR}/conformance/gui_test_pictures.rc)
if(CMAKE_CROSSCOMPILING)
  set(gui_program_module win32/gui_test_module.cpp)
endif()

brakkel_add_test(gui_drawing_test
  SOURCES conformance/gui_drawing_test.cpp ${gui_program_module}
  LIBRARIES brakkel_gui)
brakkel_attach_resources(gui_drawing_test EXTRA ${gui_test_pictures})
target_compile_definitions(gui_drawing_test PRIVATE
  BRAKKEL_EXPECTED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/conformance/gui_expected")

if(NOT CMAKE_CROSSCOMPILING)
  brakkel_add_test(gui_view_test
    SOURCES unit/gui_view_test.cpp
    LIBRARIES brakkel_gui)

  brakkel_add_test(gui_headless_test
    SOURCES unit/gui_headless_test.cpp
    LIBRARIES brakkel_gui)
  brakkel_attach_resources(gui_headless_test)
  target_compile_definitions(gui_headless_test PRIVATE
    BRAKKEL_RESOURCE_DIR="${PROJECT_SOURCE_DIR}/resources")
else()
  brakkel_add_test(gui_win32_test
    SOURCES win32/gui_win32_test.cpp ${gui_program_module}
    LIBRARIES brakkel_gui)
  brakkel_attach_resources(gui_win32_test)

  brakkel_add_test(gui_drop_test
    SOURCES win32/gui_drop_test.cpp win32/frame_window_driver_win32.cpp ${gui_program_module}
    LIBRARIES brakkel_gui)
  brakkel_attach_resources(gui_drop_test)
  # It moves the pointer of the shared X display, which other windows' tests read.
  set_tests_properties(${BRAKKEL_TEST_PREFIX}gui_drop_test PROPERTIES RUN_SERIAL TRUE)
endif()
