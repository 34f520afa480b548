# A database test whose server is down skips, and fails where the servers
# are required (ORVANE_REQUIRE_TEST_SERVERS=1, as in CI). Both servers are
# pointed at port 1 of 127.0.0.1, where nothing listens.
#   cmake -DTEST_PROGRAM=<a *DbTest program> -P ServerDown.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{ORVANE_TEST_MARIADB_PORT} 1)
set(ENV{ORVANE_TEST_POSTGRES_PORT} 1)
set(problems "")
foreach(required 0 1)
  set(ENV{ORVANE_REQUIRE_TEST_SERVERS} ${required})
  execute_process(COMMAND "${TEST_PROGRAM}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT out MATCHES "test server is not running on 127\\.0\\.0\\.1:1 ")
    string(APPEND problems "required=${required}: no word of the server being down:\n${out}\n")
  endif()
  if(required AND (rc EQUAL 0 OR NOT out MATCHES "\\[  FAILED  \\]"))
    string(APPEND problems "required=1: the test did not fail (exit ${rc})\n")
  elseif(NOT required AND (NOT rc EQUAL 0 OR NOT out MATCHES "\\[  SKIPPED \\]"))
    string(APPEND problems "required=0: the test did not skip (exit ${rc})\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
