# Lists a GoogleTest program's suites into a CTest file, one CTest test per suite (PROGRAM.Suite),
# run with --gtest_filter=Suite.*. A process of its own for every case cost a sanitized start-up of
# a fifth of a second each, several hundred times over; a suite still fails on its own, and its
# output names the case.
#   cmake -DPROGRAM=path -DNAME=engine_tests -DWORKDIR=dir -DTIMEOUT=s -DOUT=file.cmake -P Suites.cmake
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
                WORKING_DIRECTORY ${WORKDIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE listing
                TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}")
endif()
set(tests "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line ${lines})
  # A suite is a line of its own, unindented, ending in a dot (a typed suite adds a comment).
  if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    set(suite ${CMAKE_MATCH_1})
    string(APPEND tests "add_test([==[${NAME}.${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
           "set_tests_properties([==[${NAME}.${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] "
           "TIMEOUT ${TIMEOUT})\n")
  endif()
endforeach()
file(WRITE ${OUT} "${tests}")
