# Brakkel's LV2 UI on real X windows (tests/x11.cmake's private display, one test at a time),
# included from lv2.cmake once every area is in:
# brakkel_ui.so through lilv and suil as hosts load it, and inside Debian's jalv.gtk3.
if(NOT COMMAND brakkel_add_x11_test OR NOT TARGET brakkel_lv2ui)
  return()
endif()
find_package(X11 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LV2UI_HOST REQUIRED IMPORTED_TARGET lilv-0 suil-0 xres)

brakkel_add_x11_test(lv2_ui_x11_test
  SOURCES lv2/lv2_ui_x11_test.cpp
  LIBRARIES brakkel_effect PkgConfig::LV2UI_HOST
  DEPENDS brakkel_lv2ui brakkel_lv2)
brakkel_attach_resources(lv2_ui_x11_test)
target_compile_definitions(lv2_ui_x11_test PRIVATE
  BRAKKEL_LV2_BUNDLE="${BRAKKEL_LV2_BUNDLE}"
  BRAKKEL_EXPECTED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/conformance/editor_expected")

# jalv needs a plain build of the bundle (it cannot load a sanitizer's).
if(BRAKKEL_PRIMARY_TREE)
  add_test(NAME lv2.jalv_panel
    COMMAND /usr/bin/python3 -B ${CMAKE_CURRENT_SOURCE_DIR}/lv2/jalv_panel_test.py
      ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(lv2.jalv_panel PROPERTIES ${x11_test_properties} TIMEOUT 300)
endif()
