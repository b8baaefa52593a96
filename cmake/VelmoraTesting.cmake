find_package(GTest REQUIRED)
include(GoogleTest)

# velmora_add_tests(<name> LABEL <label> SOURCES <files...>)
# One test executable per area, linked against the shared library and the
# test support library; every test carries the area's label. Listed sources
# that do not exist yet are left out with a warning.
function(velmora_add_tests name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES" ${ARGN})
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
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tmp)
endfunction()
