# pelk_app_test(NAME SOURCES... WRAPPER cmd...): a test program of the whole
# application. A process has one application, so every TEST of NAME is a
# CTest test of its own (listed when ctest runs), run inside WRAPPER.
include(GoogleTest)
function(pelk_app_test name)
  cmake_parse_arguments(T "" "" "SOURCES;WRAPPER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE pelk_program pelk_resources GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support
    ${PROJECT_SOURCE_DIR}/tests/settings)
  # The wrapper runs the listing and every test; env passes what the tests
  # need to find (gtest_discover_tests mangles lists in ENVIRONMENT).
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${T_WRAPPER};env;\
PELK_SOURCE_DIR=${PROJECT_SOURCE_DIR};PELK_BINARY_DIR=${PROJECT_BINARY_DIR};\
PELK_REMOTE_QUIT=${PROJECT_BINARY_DIR}/tests/settings/settings_remote_quit")
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS threads)
  pelk_thread_test(${name})
endfunction()
