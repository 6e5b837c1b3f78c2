# A GoogleTest program's cases as ctest tests, found when ctest runs (the
# program lists them, again whenever it is newer than its list).
#
# By default every case is a test of its own, named Suite.Case, so that
# `ctest -R name` picks single cases. With VARNEL_TEST_GROUPS=suite in the
# environment (tools/test.sh sets it) each suite is one test, named after the
# suite, that runs all its cases in one process: under the sanitizers a
# process's start and end cost more than most cases, and a suite is what
# running the program itself does too. Such a test is named
# program/Suite; a failing case is named in its output
# ("[  FAILED  ] Suite.Case").

# ctest reads this file with no policies set.
cmake_policy(VERSION 3.25)

# Configure time: registers the program's cases with the calling folder's
# tests. PROPERTIES go to every test made (ENVIRONMENT, RESOURCE_LOCK,
# LABELS...).
function(varnel_test_cases target)
  cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases.cmake")
  set(properties)
  foreach(item IN LISTS ARG_PROPERTIES)
    string(APPEND properties " [==[${item}]==]")
  endforeach()
  file(GENERATE OUTPUT "${include_file}" CONTENT
       "include([==[${PROJECT_SOURCE_DIR}/cmake/VarnelTestCases.cmake]==])
varnel_add_test_cases([==[${target}]==] [==[$<TARGET_FILE:${target}>]==]
  [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_cases.txt]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==]${properties})
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# Configure time: PROPERTIES for one case of the program (CASE Suite.Case),
# after its tests are registered: RUN_SERIAL for a case whose timing a test
# beside it would change, COST to start a long case early in a fresh build
# folder (no times measured yet). With VARNEL_TEST_GROUPS=suite they go to
# the case's suite.
function(varnel_test_case_properties target)
  cmake_parse_arguments(ARG "" "CASE" "PROPERTIES" ${ARGN})
  string(MAKE_C_IDENTIFIER "${ARG_CASE}" stem)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_case_${stem}.cmake")
  set(properties)
  foreach(item IN LISTS ARG_PROPERTIES)
    string(APPEND properties " [==[${item}]==]")
  endforeach()
  file(GENERATE OUTPUT "${include_file}" CONTENT
       "include([==[${PROJECT_SOURCE_DIR}/cmake/VarnelTestCases.cmake]==])
varnel_set_case_properties([==[${target}]==] [==[$<TARGET_FILE:${target}>]==] [==[${ARG_CASE}]==]${properties})
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# ctest time: the properties of one case's test (or its suite's).
function(varnel_set_case_properties target program case)
  if(NOT EXISTS "${program}")
    return()
  endif()
  set(name "${case}")
  if("$ENV{VARNEL_TEST_GROUPS}" STREQUAL "suite")
    string(REGEX REPLACE "\\..*$" "" suite "${case}")
    set(name "${target}/${suite}")
  endif()
  set_tests_properties("${name}" PROPERTIES ${ARGN})
endfunction()

# ctest time: lists the program's cases (when the program is newer than the
# list) and adds its tests. The rest of the arguments are test properties.
function(varnel_add_test_cases target program list_file work_dir)
  set(properties ${ARGN})
  if(NOT EXISTS "${program}")
    # A test that fails, naming what is missing.
    add_test("${target}_NOT_BUILT" "${program}")
    return()
  endif()
  if(NOT EXISTS "${list_file}" OR "${program}" IS_NEWER_THAN "${list_file}")
    execute_process(COMMAND "${program}" --gtest_list_tests WORKING_DIRECTORY "${work_dir}" TIMEOUT 60
                    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${program} --gtest_list_tests failed (${status}):\n${listing}\n${errors}")
    endif()
    file(WRITE "${list_file}" "${listing}")
  endif()
  file(READ "${list_file}" listing)
  # Comments (parameter values) go first: they may hold any character.
  string(REGEX REPLACE " *#[^\n]*" "" listing "${listing}")
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(group "$ENV{VARNEL_TEST_GROUPS}")
  set(suite)
  set(suites)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(cases_${suite} 0)
    elseif(suite AND line MATCHES "^  ([^ ]+)$")
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
      if(NOT group STREQUAL "suite")
        set(name "${suite}.${CMAKE_MATCH_1}")
        if(CMAKE_MATCH_1 MATCHES "^DISABLED_" OR suite MATCHES "^DISABLED_")
          add_test("${name}" "${program}" "--gtest_filter=${name}" --gtest_also_run_disabled_tests)
          set_tests_properties("${name}" PROPERTIES DISABLED TRUE)
        else()
          add_test("${name}" "${program}" "--gtest_filter=${name}")
        endif()
        set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${work_dir}"
                             SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" ${properties})
      endif()
    endif()
  endforeach()
  if(NOT group STREQUAL "suite")
    return()
  endif()
  # A suite has the time its cases would have had one by one
  # (VARNEL_TEST_CASE_TIMEOUT seconds each, 300 unless set).
  set(case_timeout "$ENV{VARNEL_TEST_CASE_TIMEOUT}")
  if(NOT case_timeout MATCHES "^[1-9][0-9]*$")
    set(case_timeout 300)
  endif()
  foreach(suite IN LISTS suites)
    math(EXPR timeout "${case_timeout} * ${cases_${suite}}")
    set(name "${target}/${suite}")
    add_test("${name}" "${program}" "--gtest_filter=${suite}.*")
    set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${work_dir}" TIMEOUT ${timeout} ${properties})
  endforeach()
endfunction()
