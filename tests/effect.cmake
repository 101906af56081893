# The reduction effect: parameters, programs and processing, on the effect class itself.
brakkel_add_test(effect_test
  SOURCES unit/effect_parameters_test.cpp unit/effect_processing_test.cpp
          unit/effect_threads_test.cpp unit/effect_fastpath_test.cpp unit/effect_units_test.cpp
  LIBRARIES brakkel_effect)

# The product library loaded through its exported entry.
brakkel_add_test(product_plugin_test
  SOURCES conformance/product_plugin_test.cpp
  LIBRARIES brakkel_hostlib
  DEPENDS brakkel_plugin)

# Native and Windows builds must compute the same bits. The native tree runs the comparison
# when it knows where the Windows tree is (the Makefile tells it).
add_executable(render_grid tools/render_grid.cpp)
target_link_libraries(render_grid PRIVATE brakkel_hostlib)
add_dependencies(render_grid brakkel_plugin)
if(BRAKKEL_PRIMARY_TREE AND BRAKKEL_WIN32_TREE)
  add_test(NAME effect.native_and_windows_bit_identical
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/same-output.sh
            $<TARGET_FILE:render_grid> ${BRAKKEL_WIN32_TREE}/render_grid.exe
            ${PROJECT_SOURCE_DIR}/scripts/wine-run)
  set_tests_properties(effect.native_and_windows_bit_identical PROPERTIES
    FIXTURES_REQUIRED wine LABELS wine)
endif()

# No heap call and no lock while processing: replaces the allocation functions, so it is a
# program of its own.
brakkel_add_test(effect_allocation_test
  SOURCES unit/effect_allocation_test.cpp
  LIBRARIES brakkel_effect ${CMAKE_DL_LIBS})
# The LV2 adapter's run() too, where it is built.
if(TARGET brakkel_lv2_adapter)
  target_link_libraries(effect_allocation_test PRIVATE brakkel_lv2_adapter)
  target_compile_definitions(effect_allocation_test PRIVATE BRAKKEL_HAS_LV2=1)
endif()
