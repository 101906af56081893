# The frame and the editor base. The frame's rules run on both back-ends; its headless window
# and the idle pump's timing (on the virtual clock) natively; the real window under Wine,
# both in a test program and through a small plug-in library opened the way a host does.
if(CMAKE_CROSSCOMPILING)
  set(editor_program_module win32/gui_test_module.cpp)
endif()

brakkel_add_test(gui_frame_test
  SOURCES conformance/gui_frame_test.cpp ${editor_program_module}
  LIBRARIES brakkel_editor)
brakkel_attach_resources(gui_frame_test)

# The frame's window, one suite through a driver per back-end.
if(CMAKE_CROSSCOMPILING)
  set(frame_window_driver win32/frame_window_driver_win32.cpp)
else()
  set(frame_window_driver unit/frame_window_driver_headless.cpp)
endif()
brakkel_add_test(gui_frame_window_test
  SOURCES conformance/gui_frame_window_test.cpp ${frame_window_driver} ${editor_program_module}
  LIBRARIES brakkel_gui)
brakkel_attach_resources(gui_frame_window_test)
if(CMAKE_CROSSCOMPILING)
  # Real windows, the pointer and the screen of the shared X display: alone.
  set_tests_properties(${BRAKKEL_TEST_PREFIX}gui_frame_window_test PROPERTIES RUN_SERIAL TRUE)
endif()

if(NOT CMAKE_CROSSCOMPILING)
  brakkel_add_test(editor_frame_editor_test
    SOURCES unit/editor_frame_editor_test.cpp
    LIBRARIES brakkel_editor)
  brakkel_attach_resources(editor_frame_editor_test)
endif()

# A plug-in library whose effect has the plain views editor.
brakkel_add_plugin(frame_test_plugin OUTPUT_NAME frame-test-plugin
  SOURCES plugin/FrameTestEffect.cpp
  LIBRARIES brakkel_editor)
brakkel_attach_resources(frame_test_plugin)

if(NOT CMAKE_CROSSCOMPILING)
  brakkel_add_test(editor_plugin_test
    SOURCES unit/editor_plugin_test.cpp
    LIBRARIES brakkel_hostlib brakkel_gui
    DEPENDS frame_test_plugin)
else()
  brakkel_add_test(editor_window_test
    SOURCES win32/editor_window_test.cpp win32/frame_window_driver_win32.cpp
      ${editor_program_module}
    LIBRARIES brakkel_editor brakkel_hostlib
    DEPENDS frame_test_plugin)
  brakkel_attach_resources(editor_window_test)
  set_tests_properties(${BRAKKEL_TEST_PREFIX}editor_window_test PROPERTIES RUN_SERIAL TRUE)
endif()

# The editor's value texts and typed values, also under a comma-decimal locale: natively
# de_DE, compiled into this tree (glibc reads it through LOCPATH), under Wine the C
# run-time's German locale.
brakkel_add_test(editor_texts_test
  SOURCES unit/editor_texts_test.cpp
  LIBRARIES brakkel_editor)
if(NOT CMAKE_CROSSCOMPILING)
  set(comma_locale_dir ${CMAKE_BINARY_DIR}/locale)
  add_custom_command(OUTPUT ${comma_locale_dir}/de_DE.UTF-8/LC_NUMERIC
    COMMAND ${CMAKE_COMMAND} -E make_directory ${comma_locale_dir}
    COMMAND localedef -i de_DE -f UTF-8 ${comma_locale_dir}/de_DE.UTF-8
    COMMENT "Building the de_DE.UTF-8 locale for the locale tests")
  add_custom_target(comma_locale DEPENDS ${comma_locale_dir}/de_DE.UTF-8/LC_NUMERIC)
  add_dependencies(editor_texts_test comma_locale)
  target_compile_definitions(editor_texts_test PRIVATE
    BRAKKEL_LOCALE_DIR="${comma_locale_dir}")
endif()

# The effect's editor, opened through the effect in a virtual window: layout, mapping both
# ways, typed values, threads, hostile values, and its golden images.
if(NOT CMAKE_CROSSCOMPILING)
  brakkel_add_test(editor_reduction_test
    SOURCES unit/editor_reduction_test.cpp
    LIBRARIES brakkel_effect)
  brakkel_attach_resources(editor_reduction_test)
  target_compile_definitions(editor_reduction_test PRIVATE
    BRAKKEL_EXPECTED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/conformance/editor_expected"
    BRAKKEL_LOCALE_DIR="${comma_locale_dir}")
  add_dependencies(editor_reduction_test comma_locale)

  # Controls that cannot be made (a failing allocation), in a program of its own. Not under
  # AddressSanitizer, which keeps the allocation functions to itself.
  if(NOT BRAKKEL_SANITIZE)
    brakkel_add_test(editor_out_of_memory_test
      SOURCES unit/editor_out_of_memory_test.cpp
      LIBRARIES brakkel_effect)
    brakkel_attach_resources(editor_out_of_memory_test)
  endif()
endif()

# The product DLL's editor in real windows under Wine.
if(CMAKE_CROSSCOMPILING)
  brakkel_add_test(editor_product_test
    SOURCES win32/editor_product_test.cpp win32/frame_window_driver_win32.cpp
      ${editor_program_module}
    LIBRARIES brakkel_editor brakkel_hostlib
    DEPENDS brakkel_plugin)
  target_compile_definitions(editor_product_test PRIVATE
    BRAKKEL_EXPECTED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/conformance/editor_expected")
  # It moves the shared X display's pointer, clicks, and reads the screen: alone.
  set_tests_properties(${BRAKKEL_TEST_PREFIX}editor_product_test PROPERTIES RUN_SERIAL TRUE)
endif()
