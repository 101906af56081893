# The framework alone: unit suite, and a plug-in library made from it that the boundary
# suite loads like a host does.
brakkel_add_plugin(framework_test_plugin OUTPUT_NAME framework-test-plugin
  SOURCES plugin/MinimalEffect.cpp)

brakkel_add_test(framework_test
  SOURCES unit/framework_test.cpp
  LIBRARIES brakkel_framework)

# Instances that come back at one address, for the host's query routing.
brakkel_add_plugin(slot_test_plugin OUTPUT_NAME slot-test-plugin
  SOURCES plugin/SlotEffect.cpp)

brakkel_add_test(plugin_boundary_test
  SOURCES conformance/plugin_boundary_test.cpp
  LIBRARIES brakkel_hostlib
  DEPENDS framework_test_plugin slot_test_plugin)

# The forms the descriptor word's build setting takes.
if(BRAKKEL_PRIMARY_TREE)
  add_test(NAME framework.descriptor_magic_setting
    COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/descriptor-magic-parse.cmake)
endif()
