# Fails when a folder includes a header of a folder above it. Layers, lowest first: the
# string library and the plug-in interfaces; the store; the platform layer and the help
# browser; the model, list views and input widgets (recordui/); the dialog folders and the
# record editor; the program (app/). A folder may use its own layer and those below it.
# A plug-in (plugins/) uses only plugins/, the plug-in interfaces and the string library.
# Run: cmake -DSOURCE_DIR=<source folder> -P cmake/CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()
# A folder given relative to where the check runs; globbing a relative folder finds nothing.
file(REAL_PATH "${SOURCE_DIR}" SOURCE_DIR BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "No source folder ${SOURCE_DIR}")
endif()

# Folder (longest prefix first) and its layer.
set(layers
  store/strings 0 pluginhost/interfaces 0
  store 1
  platform 2 help 2
  recordui 3
  output 4 find 4 pluginhost 4 listformats 4 citeformats 4 filedialogs 4 recordtools 4
  manuscripts 4 editor 4
  app 5)
set(plugin_uses plugins pluginhost/interfaces store/strings)
# The CSV export compiles its own copy of the drag-and-drop list widget of recordui/.
set(allowed "plugins/exchange/csvexport/optiondialog.cpp:customlistwidget.h")

# The folder of a path relative to the source folder, as named in the lists above.
function(layer_folder path out)
  set(result "")
  foreach(candidate plugins store/strings pluginhost/interfaces)
    if(path MATCHES "^${candidate}/")
      set(${out} ${candidate} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  string(REGEX MATCH "^[^/]+" result "${path}")
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(layer_of folder out)
  list(FIND layers ${folder} i)
  if(i LESS 0)
    set(${out} "" PARENT_SCOPE)
  else()
    math(EXPR i "${i} + 1")
    list(GET layers ${i} rank)
    set(${out} ${rank} PARENT_SCOPE)
  endif()
endfunction()

set(roots plugins)
foreach(item ${layers})
  if(NOT item MATCHES "^[0-9]+$")
    string(REGEX MATCH "^[^/]+" root ${item})
    list(APPEND roots ${root})
  endif()
endforeach()
list(REMOVE_DUPLICATES roots)
set(globs)
foreach(root ${roots})
  list(APPEND globs ${SOURCE_DIR}/${root}/*.h ${SOURCE_DIR}/${root}/*.cpp)
endforeach()
# A folder reached through a symbolic link is read too: skipping it would pass its includes.
file(GLOB_RECURSE files FOLLOW_SYMLINKS RELATIVE ${SOURCE_DIR} ${globs})
# A check that read nothing proves nothing.
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "No source file found under ${SOURCE_DIR}")
endif()

# Which folders hold a header of each name (headers are included by name alone).
foreach(file ${files})
  if(file MATCHES "\\.h$")
    get_filename_component(name ${file} NAME)
    layer_folder(${file} folder)
    list(APPEND "owners_${name}" ${folder})
  endif()
endforeach()

set(faults 0)
foreach(file ${files})
  layer_folder(${file} folder)
  layer_of(${folder} rank)
  # Quotes or angle brackets: either form reaches a project header by its name. Only the
  # directive itself is taken: the rest of a line (a comment with "[" or a trailing "\")
  # would join the following lines into one list item and hide their includes.
  # A byte-order mark would hide an include on the first line.
  file(READ ${SOURCE_DIR}/${file} mark LIMIT 3 HEX)
  set(offset 0)
  if(mark STREQUAL "efbbbf")
    set(offset 3)
  endif()
  file(READ ${SOURCE_DIR}/${file} text OFFSET ${offset})
  string(REGEX MATCHALL "\n[ \t]*#[ \t]*include[ \t]*[\"<][^\">\n]*[\">]" lines "\n${text}")
  foreach(line ${lines})
    string(REGEX REPLACE "^\n[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">]$" "\\1" header
      "${line}")
    get_filename_component(name "${header}" NAME)
    if(NOT DEFINED "owners_${name}" OR "${file}:${name}" IN_LIST allowed)
      continue() # a Qt, generated or system header
    endif()
    set(owners ${owners_${name}})
    if(folder IN_LIST owners)
      continue()
    endif()
    set(ok FALSE)
    foreach(owner ${owners})
      if(folder STREQUAL "plugins")
        if(owner IN_LIST plugin_uses)
          set(ok TRUE)
        endif()
      elseif(NOT owner STREQUAL "plugins")
        layer_of(${owner} owner_rank)
        if(NOT "${rank}" STREQUAL "" AND NOT owner_rank GREATER rank)
          set(ok TRUE)
        endif()
      endif()
    endforeach()
    if(NOT ok)
      message(SEND_ERROR "${file} includes ${name} of ${owners}, above ${folder}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} includes go up the layers")
endif()
message(STATUS "Layers hold: ${count} files include only their own layer and those below")
