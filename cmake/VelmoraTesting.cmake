find_package(GTest REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/VelmoraDiscoverTests.cmake)

# velmora_add_tests(<name> LABEL <label> [THREADS <gtest filter>] SOURCES <files...>)
# One test executable per area, linked against the shared library and the
# test support library; every test carries the area's label, and the tests
# that THREADS selects also `threads` (see velmora_discover_tests). Listed
# sources that do not exist yet are left out with a warning.
function(velmora_add_tests name)
  cmake_parse_arguments(ARG "" "LABEL;THREADS" "SOURCES" ${ARGN})
  set(sources "")
  foreach(src ${ARG_SOURCES})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src} OR IS_ABSOLUTE ${src})
      list(APPEND sources ${src})
    else()
      message(WARNING "${name}: ${src} does not exist yet; left out")
    endif()
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS})
  target_link_libraries(${name} PRIVATE Velmora velmora_test_support GTest::gtest_main GTest::gmock)
  velmora_discover_tests(${name} LABEL "${ARG_LABEL}" THREADS "${ARG_THREADS}")
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tmp)
endfunction()
