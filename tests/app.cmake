# brakkel-host end to end: the real executable on real files, in both trees (under Wine in
# the Windows tree), compared with processing through the host library directly.
brakkel_add_plugin(declining_test_plugin OUTPUT_NAME declining-test-plugin
  SOURCES e2e/DecliningPlugin.cpp)

# The committed demo clip, where the suites find it from the build tree.
configure_file(${PROJECT_SOURCE_DIR}/resources/demo-clip.wav
  ${CMAKE_BINARY_DIR}/test-data/demo-clip.wav COPYONLY)

brakkel_add_test(app_host_test
  SOURCES e2e/app_host_test.cpp e2e/AppTestSupport.cpp
  LIBRARIES brakkel_hostapp
  DEPENDS brakkel-host framework_test_plugin declining_test_plugin)

# The editor command: snapshots of the frame test plug-in's editor (headless natively, the real
# window under Wine), the requests it receives, the settings line, errors.
configure_file(${PROJECT_SOURCE_DIR}/resources/bitmap1001_background.bmp
  ${CMAKE_BINARY_DIR}/test-data/editor-background.bmp COPYONLY)
brakkel_add_test(app_editor_test
  SOURCES e2e/app_editor_test.cpp e2e/AppTestSupport.cpp
  LIBRARIES brakkel_hostapp
  DEPENDS brakkel-host frame_test_plugin framework_test_plugin)
if(TARGET brakkel_plugin)
  add_dependencies(app_editor_test brakkel_plugin)
endif()
# The real window under Wine, driven with xdotool; alone, so no other test's window is in the
# way of the pointer.
if(CMAKE_CROSSCOMPILING)
  add_test(NAME ${BRAKKEL_TEST_PREFIX}app_editor_window
    COMMAND /usr/bin/python3 -B ${PROJECT_SOURCE_DIR}/tests/e2e/editor_window_test.py
      ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(${BRAKKEL_TEST_PREFIX}app_editor_window PROPERTIES
    FIXTURES_REQUIRED wine LABELS wine RUN_SERIAL TRUE)
  # The effect's editor used the same way; skipped while the plug-in has no editor.
  add_test(NAME ${BRAKKEL_TEST_PREFIX}app_product_editor_window
    COMMAND /usr/bin/python3 -B ${PROJECT_SOURCE_DIR}/tests/e2e/product_editor_test.py
      ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(${BRAKKEL_TEST_PREFIX}app_product_editor_window PROPERTIES
    FIXTURES_REQUIRED wine LABELS wine RUN_SERIAL TRUE SKIP_RETURN_CODE 77)
  # Taps released before they are handled, and the wheel with a host that does not forward it.
  add_test(NAME ${BRAKKEL_TEST_PREFIX}app_product_editor_taps_and_wheel
    COMMAND /usr/bin/python3 -B ${PROJECT_SOURCE_DIR}/tests/e2e/product_editor_taps_test.py
      ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(${BRAKKEL_TEST_PREFIX}app_product_editor_taps_and_wheel PROPERTIES
    FIXTURES_REQUIRED wine LABELS wine RUN_SERIAL TRUE SKIP_RETURN_CODE 77)
  # editor --play in the window, heard through Wine's ALSA driver on the file device; the
  # recording, its automation's render and the device's output compared.
  add_test(NAME ${BRAKKEL_TEST_PREFIX}app_player_window
    COMMAND /usr/bin/python3 -B ${PROJECT_SOURCE_DIR}/tests/e2e/player_window_test.py wine
      ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(${BRAKKEL_TEST_PREFIX}app_player_window PROPERTIES
    FIXTURES_REQUIRED wine LABELS wine RUN_SERIAL TRUE SKIP_RETURN_CODE 77)
endif()

# Every input file type into every output type, against libsndfile directly (native only:
# the Windows build reads and writes WAV alone).
if(NOT CMAKE_CROSSCOMPILING)
  brakkel_add_test(app_file_types_test
    SOURCES e2e/app_file_types_test.cpp e2e/AppTestSupport.cpp
    LIBRARIES brakkel_hostapp
    DEPENDS brakkel-host framework_test_plugin)
endif()

# With the product plug-in: real processing, the friendly settings, info.
if(TARGET brakkel_plugin)
  brakkel_add_test(app_effect_test
    SOURCES e2e/app_effect_test.cpp e2e/AppTestSupport.cpp
    LIBRARIES brakkel_hostapp
    DEPENDS brakkel-host brakkel_plugin)
endif()

# The committed clip is what its script makes.
if(BRAKKEL_PRIMARY_TREE)
  add_test(NAME app.demo_clip
    COMMAND sh -c "/usr/bin/python3 \"$0\"/scripts/make-demo-clip \"$1\" && cmp \"$1\" \"$0\"/resources/demo-clip.wav"
      ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/test-data/demo-clip-remade.wav)
endif()

# make demo's page, moved elsewhere and loaded in headless Chromium.
if(BRAKKEL_PRIMARY_TREE AND BRAKKEL_WIN32_TREE)
  add_test(NAME app.demo_page
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/demo-page.sh ${PROJECT_SOURCE_DIR}
            ${CMAKE_BINARY_DIR} ${BRAKKEL_WIN32_TREE})
  set_tests_properties(app.demo_page PROPERTIES FIXTURES_REQUIRED wine LABELS wine)
endif()

# make dist's archives, unpacked and loaded.
if(BRAKKEL_PRIMARY_TREE AND BRAKKEL_WIN32_TREE)
  add_test(NAME app.dist
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/dist.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}
            ${BRAKKEL_WIN32_TREE})
  set_tests_properties(app.dist PROPERTIES FIXTURES_REQUIRED wine LABELS wine)
endif()

# The player and automation: process --automation, the player's recording against the
# replayed automation and the device's output, editor --play's errors. The sound device is
# ALSA's file device over its null device in a private configuration: written by the test
# natively (with the test clock device of tools/alsa_test_clock.c: a card's pace, a fixed
# rate, a device that goes away). Under Wine the player is checked in its window
# (e2e/player_window_test.py, above); this suite is not registered there: its in-process
# change counts do not hold under Wine.
if(NOT CMAKE_CROSSCOMPILING AND TARGET brakkel_plugin)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
  add_library(alsa_test_clock MODULE tools/alsa_test_clock.c)
  set_target_properties(alsa_test_clock PROPERTIES PREFIX "lib"
    OUTPUT_NAME asound_module_pcm_brakkeltest)
  target_compile_definitions(alsa_test_clock PRIVATE PIC)
  target_link_libraries(alsa_test_clock PRIVATE PkgConfig::ALSA)
  brakkel_add_test(app_player_test
    SOURCES e2e/app_player_test.cpp e2e/AppTestSupport.cpp
    LIBRARIES brakkel_hostapp
    DEPENDS brakkel-host brakkel_plugin alsa_test_clock)
  target_compile_definitions(app_player_test PRIVATE
    BRAKKEL_ALSA_TEST_PLUGIN="$<TARGET_FILE:alsa_test_clock>")
endif()

# Real time at block 64 with a knob turned throughout, on the test clock device; heap and
# lock calls counted on the audio thread (unsanitised native builds only).
if(TARGET alsa_test_clock AND NOT BRAKKEL_SANITIZE)
  add_executable(app_player_realtime_test e2e/app_player_realtime_test.cpp e2e/AppTestSupport.cpp)
  target_link_libraries(app_player_realtime_test PRIVATE brakkel_hostapp ${BRAKKEL_GTEST_MAIN}
    ${CMAKE_DL_LIBS})
  add_dependencies(app_player_realtime_test brakkel_plugin alsa_test_clock brakkel-host)
  target_compile_definitions(app_player_realtime_test PRIVATE
    BRAKKEL_ALSA_TEST_PLUGIN="$<TARGET_FILE:alsa_test_clock>")
  add_test(NAME ${BRAKKEL_TEST_PREFIX}app_player_realtime COMMAND app_player_realtime_test
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${BRAKKEL_TEST_PREFIX}app_player_realtime PROPERTIES TIMEOUT 120)
endif()
