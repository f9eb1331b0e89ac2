# pelk_add_folders(FOLDER...): adds each folder (a kit of the platform, a part
# of the program) to the build. A folder without its CMakeLists.txt stops the
# configure step with its name: a kit left out would otherwise show only as
# a missing target far away, or not at all.
function(pelk_add_folders)
  foreach(folder ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      message(FATAL_ERROR "The folder ${folder} is missing (no "
        "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)")
    endif()
    add_subdirectory(${folder})
  endforeach()
endfunction()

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
  if("threads" IN_LIST T_LABELS)
    pelk_thread_test(${name})
  endif()
endfunction()

# pelk_thread_test(TARGET): the program of a test labelled "threads"; the
# target threads_tests builds them all (the ThreadSanitizer run of ./test).
function(pelk_thread_test target)
  set_property(GLOBAL APPEND PROPERTY PELK_THREAD_TESTS ${target})
endfunction()

# With PELK_FUZZ (clang) all code gets libFuzzer's coverage counters.
if(PELK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# pelk_fuzz(NAME SOURCES... [DEPS targets...] [SECONDS n] [SEEDS folder])
# A libFuzzer target (LLVMFuzzerTestOneInput), built only with PELK_FUZZ and
# registered with CTest under the label "fuzz": it runs for SECONDS (default
# 30), keeping its corpus in NAME-corpus in the build tree and starting
# from the files in the folder SEEDS too, if given.
function(pelk_fuzz name)
  if(NOT PELK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "SECONDS;SEEDS" "SOURCES;DEPS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 30)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${F_SECONDS} -rss_limit_mb=2048 ${corpus} ${F_SEEDS})
  math(EXPR limit "${F_SECONDS} + 120")
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT ${limit})
endfunction()

# pelk_gzip(TARGET FILES...): TARGET (built by default) compresses each of
# FILES (in the current binary folder) to FILE.gz as Debian wants them:
# gzip -9n, without the name and time stamp, so builds are reproducible.
function(pelk_gzip target)
  set(outputs)
  foreach(file ${ARGN})
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz
      COMMAND gzip -9nkf ${file}
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${file}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      VERBATIM)
    list(APPEND outputs ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz)
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
