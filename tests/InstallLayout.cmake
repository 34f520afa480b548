# Installs the build into a scratch root and checks the installation folders.
file(REMOVE_RECURSE "${ROOT}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${ROOT}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(dir "Reports/Company Docs" "Reports/Reports/Standard" "Reports/Reports/Scheduled"
            "Collector" "Processor" "Importer/Inbox" "Importer/Archive" "Monitor")
  if(NOT IS_DIRECTORY "${ROOT}/${dir}")
    message(FATAL_ERROR "missing installation folder: ${dir}")
  endif()
endforeach()
foreach(file ${EXPECTED_FILES})
  if(NOT EXISTS "${ROOT}/${file}")
    message(FATAL_ERROR "missing installed file: ${file}")
  endif()
endforeach()
