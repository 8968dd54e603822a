# Plug-in code is loaded only through PluginAccess::open (pluginhost/pluginaccess.cpp): it
# loads exactly the file its checks read (owner, modes, no link, description), through their
# descriptor, and never code that a rewrite in place could change while it runs. A raw
# loader anywhere else (QPluginLoader, QLibrary, dlopen) fails. Reading a file's plug-in
# description without loading it is left to that file too.
# Run: cmake -DSOURCE_DIR=<source folder> [-DEXTRA_DIR=<folder of more sources>]
#   -P cmake/CheckPluginLoads.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()
set(layer pluginhost/pluginaccess.cpp pluginhost/pluginaccess.h)
set(raw "QPluginLoader|QLibrary[ \t]*[A-Za-z_(:]|(^|[^A-Za-z_0-9])dlopen[ \t]*\\(")
include(${CMAKE_CURRENT_LIST_DIR}/ScanSources.cmake)
scan_sources()
set(checked 0)
set(faults 0)
foreach(file ${scan_files})
  set(path ${path_${file}})
  if(file IN_LIST layer)
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS ${path} lines REGEX "${raw}")
  foreach(line ${lines})
    # A comment names a loader; it loads nothing.
    if(line MATCHES "^[ \t]*(//|\\*)")
      continue()
    endif()
    string(STRIP "${line}" shown)
    message(SEND_ERROR "${file}: loads plug-in code outside PluginAccess::open: ${shown}")
    math(EXPR faults "${faults} + 1")
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "No source file found under ${SOURCE_DIR}")
endif()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} raw loaders of plug-in code")
endif()
message(STATUS "${checked} files read, no raw loader of plug-in code")
