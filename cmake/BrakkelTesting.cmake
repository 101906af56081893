# GoogleTest in both trees, and brakkel_add_test() registering a suite with CTest.
# Natively every test case becomes a CTest test; under Wine each suite runs as one test
# (starting a Windows process per case would cost more than the cases themselves).
if(CMAKE_CROSSCOMPILING)
  add_subdirectory(${PROJECT_SOURCE_DIR}/cmake/googletest ${CMAKE_BINARY_DIR}/googletest)
  set(BRAKKEL_GTEST_MAIN gtest_main)
  set(BRAKKEL_GMOCK gmock)
  # A private Wine prefix and display for every Windows test; stopped when tests end.
  add_test(NAME wine.prepare COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-run --prepare)
  add_test(NAME wine.stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-run --stop)
  set_tests_properties(wine.prepare PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
else()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  set(BRAKKEL_GTEST_MAIN GTest::gtest_main)
  set(BRAKKEL_GMOCK GTest::gmock)
endif()

# Trees other than the plain native one tag their test names (win32.*, asan.*, tsan.*), so
# one CTest run over every tree reads clearly. Tests that need running once only register in
# the untagged native tree (BRAKKEL_PRIMARY_TREE).
if(CMAKE_CROSSCOMPILING AND NOT BRAKKEL_TEST_TAG)
  set(BRAKKEL_TEST_TAG win32)
endif()
if(BRAKKEL_TEST_TAG)
  set(BRAKKEL_TEST_PREFIX "${BRAKKEL_TEST_TAG}.")
  set(BRAKKEL_PRIMARY_TREE OFF)
else()
  set(BRAKKEL_TEST_PREFIX "")
  set(BRAKKEL_PRIMARY_TREE ON)
endif()

# ThreadSanitizer finds races only where threads meet: its tree builds and runs the suites
# whose code runs on more than one thread (processing beside automation, the editor beside
# other threads, the player's audio thread, the validator's checks with threads) and leaves
# the others to the plain and ASan+UBSan trees.
set(BRAKKEL_THREADED_SUITES effect_test editor_reduction_test
  editor_frame_editor_test controls_knob_test controls_control_test plugin_boundary_test
  app_player_test app_validate_test)

# brakkel_add_test(<name> SOURCES <sources...> [LIBRARIES <libs...>] [DEPENDS <targets...>])
function(brakkel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;DEPENDS" ${ARGN})
  if(BRAKKEL_SANITIZE STREQUAL "thread" AND NOT name IN_LIST BRAKKEL_THREADED_SUITES)
    # Still a target, so the area's settings on it hold; never built, never run here.
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} ${BRAKKEL_GMOCK} ${BRAKKEL_GTEST_MAIN})
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${BRAKKEL_TEST_PREFIX}${name} COMMAND ${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${BRAKKEL_TEST_PREFIX}${name} PROPERTIES
      FIXTURES_REQUIRED wine LABELS wine)
  else()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      DISCOVERY_MODE PRE_TEST TEST_PREFIX "${BRAKKEL_TEST_PREFIX}${name}.")
  endif()
endfunction()
