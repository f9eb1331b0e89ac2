# Configures a small project that asks pelk_add_folders for a folder that is
# there and one that is not: the configure step must fail, naming the
# missing one, after adding the present one.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/source/present)
file(WRITE ${WORK_DIR}/source/present/CMakeLists.txt "message(STATUS \"present was added\")\n")
file(WRITE ${WORK_DIR}/source/CMakeLists.txt
  "cmake_minimum_required(VERSION 3.25)\n"
  "project(MissingFolder NONE)\n"
  "include(${PELK_SOURCE_DIR}/cmake/PelkKit.cmake)\n"
  "pelk_add_folders(present platform/no-such-kit)\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/source -B ${WORK_DIR}/build
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(result EQUAL 0)
  message(FATAL_ERROR "The configure step passed without platform/no-such-kit:\n${output}")
endif()
if(NOT errors MATCHES "The folder platform/no-such-kit is missing")
  message(FATAL_ERROR "The failure does not name the missing folder:\n${errors}")
endif()
if(NOT output MATCHES "present was added")
  message(FATAL_ERROR "The present folder was not added:\n${output}")
endif()
