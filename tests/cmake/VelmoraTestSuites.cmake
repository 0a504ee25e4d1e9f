# Registers a GoogleTest program with ctest as one test per suite, read from
# the program when ctest starts: a sanitized test process takes seconds to
# start, so a process per test would spend most of a run starting processes.
# Included by ctest (script mode), not by the build.

function(velmora_add_test_suites exe prefix timeout env)
  if(NOT EXISTS "${exe}")
    add_test("${prefix}_NOT_BUILT" "${exe}")
    return()
  endif()
  # ctest runs this without CMAKE_COMMAND; the environment goes in by hand.
  foreach(pair IN LISTS env)
    string(REGEX MATCH "^([^=]+)=(.*)$" pair "${pair}")
    set("ENV{${CMAKE_MATCH_1}}" "${CMAKE_MATCH_2}")
  endforeach()
  execute_process(COMMAND "${exe}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    # A program that cannot list its tests fails as one test, visibly.
    add_test("${prefix}_LIST_FAILED" "${exe}" --gtest_list_tests)
    set_tests_properties("${prefix}_LIST_FAILED" PROPERTIES ENVIRONMENT "${env}")
    return()
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  # Suite lines start in the first column ("Suite." or "Prefix/Suite/0.  #
  # TypeParam = ..."), their tests follow indented; a suite whose tests are all
  # disabled (children that other tests start) gets no test of its own.
  set(suites)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ]+)")
      set(test "${CMAKE_MATCH_1}")
      if(suite AND NOT suite MATCHES "^DISABLED_|/DISABLED_" AND NOT test MATCHES "^DISABLED_")
        list(APPEND suites "${suite}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  foreach(suite IN LISTS suites)
    set(name "${prefix}.${suite}")
    add_test("${name}" "${exe}" "--gtest_filter=${suite}.*")
    set_tests_properties("${name}" PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${timeout})
  endforeach()
endfunction()
