# The LV2 bundle: its library under a small test host of ours (every tree that builds it,
# sanitizers included), and lilv's own tools over the bundle (the plain tree only: they
# cannot load a sanitizer build).
if(NOT TARGET brakkel_lv2)
  return()
endif()

brakkel_add_test(lv2_host_test
  SOURCES lv2/lv2_host_test.cpp
  LIBRARIES brakkel_lv2_adapter ${CMAKE_DL_LIBS}
  DEPENDS brakkel_lv2)

if(BRAKKEL_PRIMARY_TREE)
  brakkel_add_test(lv2_apply_test
    SOURCES lv2/lv2_apply_test.cpp e2e/AppTestSupport.cpp
    LIBRARIES brakkel_hostapp brakkel_lv2_adapter
    DEPENDS brakkel_lv2 brakkel-host brakkel_plugin)
  add_test(NAME lv2.validate_and_lv2info
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/lv2/lv2info_check.py ${BRAKKEL_LV2_BUNDLE}
            ${CMAKE_CURRENT_SOURCE_DIR}/lv2/lv2info-expected.txt)
  add_test(NAME lv2.dsp_library_links_no_editor
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/lv2/dsp_library_check.sh
            $<TARGET_FILE:brakkel_lv2> $<TARGET_FILE:brakkel_plugin>
            $<TARGET_FILE:brakkel_gui> $<TARGET_FILE:brakkel_controls>
            $<TARGET_FILE:brakkel_editor> $<TARGET_FILE:brakkel_effect>)
  add_test(NAME lv2.install
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/lv2/install_check.sh
            ${PROJECT_SOURCE_DIR}/scripts/install-lv2 ${BRAKKEL_LV2_BUNDLE})
endif()

# The LV2 UI's adapter over virtual windows, in every tree that builds the bundle.
if(TARGET brakkel_lv2ui_adapter)
  brakkel_add_test(lv2_ui_test
    SOURCES lv2/lv2_ui_test.cpp
    LIBRARIES brakkel_lv2ui_adapter)
  brakkel_attach_resources(lv2_ui_test)
  target_compile_definitions(lv2_ui_test PRIVATE
    BRAKKEL_EXPECTED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/conformance/editor_expected")
endif()

# The UI on real X windows needs the display fixture of tests/x11.cmake, which comes later:
# registered once every area is in.
cmake_language(DEFER CALL include ${CMAKE_CURRENT_LIST_DIR}/lv2ui.cmake)
