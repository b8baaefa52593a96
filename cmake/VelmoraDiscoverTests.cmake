include(GoogleTest)

# velmora_discover_tests(<target> LABEL <label> [THREADS <gtest filter>])
# Discovers the GoogleTest cases of <target> before each test run; every case
# carries <label>. The cases that the THREADS filter selects (they start
# threads) also carry the label `threads`, which the tsan preset runs.
function(velmora_discover_tests target)
  cmake_parse_arguments(ARG "" "LABEL;THREADS" "" ${ARGN})
  set(environment "TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tmp)
  if(NOT ARG_THREADS)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "${environment}")
    return()
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_FILTER "-${ARG_THREADS}"
    PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "${environment}")
  # A list-valued property does not pass through discovery, so both labels
  # are set by a script that runs once these cases are defined.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_FILTER "${ARG_THREADS}"
    TEST_LIST ${target}_THREAD_TESTS PROPERTIES ENVIRONMENT "${environment}")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_thread_labels.cmake)
  file(WRITE ${script}
    "if(${target}_THREAD_TESTS)\n"
    "  set_tests_properties(\${${target}_THREAD_TESTS} PROPERTIES LABELS \"${ARG_LABEL};threads\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
