# Run after a suite's executable is built (cmake -P): lists its GoogleTest cases and writes a CTest file that adds one
# test per group of cases, each group run in one process of the executable. A group is a test suite (TEST and TEST_F
# share the name of their first argument), and for value-parameterised suites one value of the parameter, so that a
# run can still leave out the cases of one parameter. Starting a process per case cost more than many cases take,
# above all under the sanitizers; the cases of one suite share a fixture and no state beyond it. With PER_CASE on, each
# case is a test of its own instead, for suites whose cases each take long (real game processes, every wait bounded by
# the case itself): ctest's timeout is then measured against one case, and a timeout names it.
#
#   -DEXECUTABLE=... -DOUTPUT=<file to write> -DLABEL=<ctest label> -DBASE_COST=<number> -DWORKING_DIRECTORY=...
#   -DTIMEOUT=<seconds for the listing> [-DPER_CASE=ON] [-DENVIRONMENT=<NAME=VALUE the tests run with>]
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKING_DIRECTORY}"
                TIMEOUT ${TIMEOUT}
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(groups "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(suite AND line MATCHES "^  ([^ ]+)")
    set(name "${CMAKE_MATCH_1}")
    if(name MATCHES "^DISABLED_" OR suite MATCHES "(^|/)DISABLED_")
      continue()
    endif()
    # A value-parameterised case is named <case>/<parameter>: its group is the suite's cases of that parameter.
    if(PER_CASE)
      set(filter "${suite}.${name}")
    elseif(name MATCHES "/([^/]+)$")
      set(filter "${suite}.*/${CMAKE_MATCH_1}")
    else()
      set(filter "${suite}.*")
    endif()
    if(NOT filter IN_LIST groups)
      list(APPEND groups "${filter}")
      set(count_${filter} 0)
    endif()
    math(EXPR count_${filter} "${count_${filter}} + 1")
  endif()
endforeach()

set(script "")
foreach(filter IN LISTS groups)
  # Longer groups first: ctest starts the tests of highest cost first when it has no timings of its own yet.
  math(EXPR cost "${BASE_COST} + ${count_${filter}}")
  string(APPEND script
         "add_test([==[${filter}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
         "set_tests_properties([==[${filter}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] "
         "LABELS [==[${LABEL}]==] COST ${cost})\n")
  if(ENVIRONMENT)
    string(APPEND script "set_tests_properties([==[${filter}]==] PROPERTIES ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${script}")
