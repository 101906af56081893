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
