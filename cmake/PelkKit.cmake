# pelk_kit(NAME SOURCES... [DEPS targets...])
# One static library per kit; the kit's folder is its public include path, so
# program files include the kit headers by their API names (<Message.h>).
function(pelk_kit name)
  cmake_parse_arguments(K "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${K_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(K_DEPS)
    target_link_libraries(${name} PUBLIC ${K_DEPS})
  endif()
endfunction()

# pelk_test(NAME SOURCES... [DEPS targets...] [LABELS labels...] [WRAPPER cmd...])
# A GoogleTest executable registered with CTest. LABELS "threads" marks tests
# that the ThreadSanitizer build runs as well. WRAPPER runs the test inside a
# fixture script (a keyring session, a display).
function(pelk_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;DEPS;LABELS;WRAPPER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  add_test(NAME ${name} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "PELK_SOURCE_DIR=${PROJECT_SOURCE_DIR};PELK_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
