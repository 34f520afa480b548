# Installs the build into a scratch root and checks the installation: every
# program, script and folder the programs expect is there, programs can be
# run, and nothing is installed that the layout does not name.
#   cmake -DBUILD=<build dir> -DROOT=<scratch root> -P InstallLayout.cmake
cmake_minimum_required(VERSION 3.25)

# The layout. Programs are run from their folders; Data.dat, the archive of
# the database creation scripts, lies beside the setup program.
set(PROGRAMS
  orvane_dbsetup
  Reports/orvane_reports
  Collector/orvane_collector
  Processor/orvane_processor
  Importer/orvane_importer
  Monitor/orvane_monitor)
set(FILES
  Data.dat
  Defaults.reg
  Reports/Reports/Orvane.jpg
  "Reports/Reports/Standard/STD_Account Code Calls.ovt"
  "Reports/Reports/Standard/STD_All Calls.ovt"
  "Reports/Reports/Standard/STD_Call Costs.ovt"
  "Reports/Reports/Standard/STD_Calls To Extension.ovt"
  "Reports/Reports/Standard/STD_Extension Calls.ovt"
  "Reports/Reports/Standard/STD_Group Calls.ovt"
  "Reports/Reports/Standard/STD_Longest Calls.ovt"
  "Reports/Reports/Standard/STD_Out Of Hours Calls.ovt"
  "Reports/Reports/Standard/STD_Unanswered Calls.ovt")
set(FOLDERS
  "Reports/Company Docs"
  "Reports/Reports/Standard"
  "Reports/Reports/Scheduled"
  Collector
  Processor
  Importer/Inbox
  Importer/Archive
  Monitor)

file(REMOVE_RECURSE "${ROOT}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${ROOT}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(problems "")
foreach(dir IN LISTS FOLDERS)
  if(NOT IS_DIRECTORY "${ROOT}/${dir}")
    string(APPEND problems "missing installation folder: ${dir}\n")
  endif()
endforeach()
foreach(file IN LISTS PROGRAMS FILES)
  if(NOT EXISTS "${ROOT}/${file}" OR IS_DIRECTORY "${ROOT}/${file}")
    string(APPEND problems "missing installed file: ${file}\n")
  endif()
endforeach()
foreach(program IN LISTS PROGRAMS)
  if(EXISTS "${ROOT}/${program}")
    execute_process(COMMAND test -x "${ROOT}/${program}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      string(APPEND problems "installed program is not executable: ${program}\n")
    endif()
  endif()
endforeach()
# The secret defaults are for root alone.
execute_process(COMMAND stat -c %a "${ROOT}/Defaults.reg" OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT mode STREQUAL "600")
  string(APPEND problems "Defaults.reg has mode ${mode}, not 600\n")
endif()
file(GLOB_RECURSE installed RELATIVE "${ROOT}" "${ROOT}/*")
foreach(file IN LISTS installed)
  if(NOT file IN_LIST PROGRAMS AND NOT file IN_LIST FILES)
    string(APPEND problems "installed but not in the layout (tests/InstallLayout.cmake): ${file}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
