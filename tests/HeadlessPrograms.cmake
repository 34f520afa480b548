# Checks that installed programs load no GUI library: ldd of each names
# neither libQt6Gui nor libQt6Widgets.
#   cmake -DROOT=<installation> -DPROGRAMS=<relative paths> -P HeadlessPrograms.cmake
cmake_minimum_required(VERSION 3.25)
set(problems "")
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ldd "${ROOT}/${program}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE libraries ERROR_VARIABLE error)
  if(NOT rc EQUAL 0)
    string(APPEND problems "ldd ${program} failed: ${error}\n")
    continue()
  endif()
  string(REGEX MATCHALL "libQt6(Gui|Widgets|OpenGL)[^ \t\n]*" gui "${libraries}")
  if(gui)
    list(REMOVE_DUPLICATES gui)
    string(APPEND problems "${program} loads ${gui}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
