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

# Each library sees only the folders of the libraries it links: its include root is a folder of
# its own in the build tree holding a link to its source folder (or to the listed headers), so
# "content/User.h" resolves only for targets that link qb_content, and platform/ cannot reach
# game code at all. Headers are included as "platform/runtime/App.h".
function(qb_stage_includes name)
  cmake_parse_arguments(S "" "" "FILES" ${ARGN})
  set(stage ${PROJECT_BINARY_DIR}/include/${name})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(S_FILES)
    foreach(f ${S_FILES})
      get_filename_component(dir ${stage}/${rel}/${f} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${f} ${stage}/${rel}/${f} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${stage}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${stage}/${rel} SYMBOLIC)
  endif()
  set(QB_STAGE ${stage} PARENT_SCOPE)
endfunction()

# qb_library(name SOURCES ... DEPS ...): a static library of the project.
function(qb_library name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  qb_stage_includes(${name})
  target_include_directories(${name} PUBLIC ${QB_STAGE})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  target_compile_definitions(${name} PUBLIC
    QB_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QB_VERSION="${PROJECT_VERSION}")
endfunction()

# qb_headers(name FILES ... DEPS ...): a few headers of this folder as a target of their own
# (records that two subsystems share), without the rest of the folder.
function(qb_headers name)
  cmake_parse_arguments(H "" "" "FILES;DEPS" ${ARGN})
  add_library(${name} INTERFACE)
  qb_stage_includes(${name} FILES ${H_FILES})
  target_include_directories(${name} INTERFACE ${QB_STAGE})
  target_link_libraries(${name} INTERFACE ${H_DEPS})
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
