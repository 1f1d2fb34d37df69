# Project helpers.

# Adds every direct subfolder of DIR that has a CMakeLists.txt, in name order.
function(qb_add_subdirs dir)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# qb_library(name SOURCES ... DEPS ...): a static library of the project; its include root is
# the repository root, so headers are included as "platform/runtime/App.h".
function(qb_library name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  target_compile_definitions(${name} PUBLIC
    QB_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QB_VERSION="${PROJECT_VERSION}")
endfunction()

# qb_test(name SOURCES ... LIBS ...): a GoogleTest executable whose cases ctest runs one by one.
# Each case is labelled with the name of the folder that builds it, so that `ctest -L match`
# runs every test of tests/match/ and tests/sim/match/.
function(qb_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qb_testsupport GTest::gmock GTest::gtest_main)
  get_filename_component(label ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${label})
endfunction()
