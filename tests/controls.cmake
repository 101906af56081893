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
endif()
