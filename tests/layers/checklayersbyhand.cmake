# Runs the layering check as the README runs it by hand: from a folder, with the source
# folder given relative to it. A tree with an include that goes up the layers (written
# with angle brackets) and an empty folder fail; the project's own tree passes.
# Run: cmake -DCHECK=<CheckLayers.cmake> -DPROJECT=<source folder> -DWORK=<scratch> -P ...
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/upward/store" "${WORK}/upward/app" "${WORK}/empty")
file(WRITE "${WORK}/upward/app/mainwindow.h" "#pragma once\n")
file(WRITE "${WORK}/upward/store/database.cpp" "#include <QString>\n#include <mainwindow.h>\n")

function(run_check folder expect)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${folder} -P ${CHECK}
    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect STREQUAL "fail" AND rc EQUAL 0)
    message(FATAL_ERROR "The check passed on ${folder}:\n${out}${err}")
  elseif(expect STREQUAL "pass" AND NOT rc EQUAL 0)
    message(FATAL_ERROR "The check failed on ${folder}:\n${out}${err}")
  endif()
  set(last_output "${out}${err}" PARENT_SCOPE)
endfunction()

run_check(upward fail)
if(NOT last_output MATCHES "store/database.cpp includes mainwindow.h")
  message(FATAL_ERROR "The upward include was not named:\n${last_output}")
endif()
run_check(./upward fail)
run_check(empty fail)
run_check(missing fail)
# A folder reached through a symbolic link is read as well.
file(MAKE_DIRECTORY "${WORK}/linked/app" "${WORK}/outside/strings")
file(WRITE "${WORK}/linked/app/mainwindow.h" "#pragma once\n")
file(WRITE "${WORK}/outside/strings/refstring.cpp" "#include \"mainwindow.h\"\n")
file(MAKE_DIRECTORY "${WORK}/linked/store")
file(CREATE_LINK ../../outside/strings "${WORK}/linked/store/strings" SYMBOLIC)
run_check(linked fail)
if(NOT last_output MATCHES "store/strings/refstring.cpp includes mainwindow.h")
  message(FATAL_ERROR "The include behind a link was not read:\n${last_output}")
endif()
# An include after a line whose comment opens a "[" or ends in "\", and one on a first line
# behind a byte-order mark, are read too.
file(MAKE_DIRECTORY "${WORK}/hidden/app" "${WORK}/hidden/store")
file(WRITE "${WORK}/hidden/app/mainwindow.h" "#pragma once\n")
file(WRITE "${WORK}/hidden/store/bracket.cpp"
  "#include <QString> // rows [1..n\n#include \"mainwindow.h\"\n")
file(WRITE "${WORK}/hidden/store/continued.cpp" "#include <QString> \\\n\n#include <mainwindow.h>\n")
string(ASCII 239 187 191 mark)
file(WRITE "${WORK}/hidden/store/marked.cpp" "${mark}#include \"mainwindow.h\"\n")
run_check(hidden fail)
foreach(name bracket continued marked)
  if(NOT last_output MATCHES "store/${name}.cpp includes mainwindow.h")
    message(FATAL_ERROR "The include of ${name}.cpp was not read:\n${last_output}")
  endif()
endforeach()
file(RELATIVE_PATH project "${WORK}" "${PROJECT}")
run_check(${project} pass)
if(NOT last_output MATCHES "Layers hold: [1-9][0-9]* files")
  message(FATAL_ERROR "The project's tree was not read:\n${last_output}")
endif()
