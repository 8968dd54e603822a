# Nothing the program opens by name waits on a pipe put in a file's place or reads on into a
# device: every raw open(2) of an existing file passes O_NONBLOCK, and then looks at what the
# descriptor holds (a data-file set's own files through openSetFile, store/setfileopen.h).
# An open that makes the file (O_CREAT with O_EXCL) or opens a folder (O_DIRECTORY, O_PATH)
# waits on nothing. A raw open elsewhere fails this check, but in the files named below, each
# with the reason why what it opens is never a pipe or device of someone else's.
# Run: cmake -DSOURCE_DIR=<source folder> -P cmake/CheckWaitingOpens.cmake
cmake_policy(SET CMP0009 NEW)
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()
set(allowed
  store/datafilecheckrun.cpp "its own copies of the set as found, in the user's settings folder"
  store/datafileutilities.cpp "the staged records file it made itself beside the copy"
  store/strings/setmodes.cpp "its flags, named once beside the call, hold O_NONBLOCK"
)
set(known "")
list(LENGTH allowed count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  list(GET allowed ${i} file)
  list(APPEND known ${file})
  if(NOT EXISTS ${SOURCE_DIR}/${file})
    message(SEND_ERROR "${file} is named in the list but does not exist")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/ScanSources.cmake)
scan_sources()
set(checked 0)
set(faults 0)
foreach(file ${scan_files})
  math(EXPR checked "${checked} + 1")
  list(FIND known ${file} listed)
  if(NOT listed LESS 0)
    continue()
  endif()
  file(READ ${SOURCE_DIR}/${file} text)
  # A call runs to its semicolon, its flags perhaps on a later line.
  string(REGEX MATCHALL "[^A-Za-z_:.]::open\\([^;]*;" calls "${text}")
  foreach(call ${calls})
    if(call MATCHES "O_NONBLOCK|O_EXCL|O_DIRECTORY|O_PATH")
      continue()
    endif()
    string(REGEX REPLACE "\n[ \t]*" " " shown "${call}")
    message(SEND_ERROR "${file}: opens a file that may be a pipe or device, waiting on it: ${shown}")
    math(EXPR faults "${faults} + 1")
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "No source file found under ${SOURCE_DIR}")
endif()
message(STATUS "${checked} files read, ${faults} faults")
