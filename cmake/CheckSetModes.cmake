# Every folder and file the program or a plug-in makes takes the modes of what it holds
# (store/strings/setmodes.h): beside a set the set's group and modes, in a folder of many
# sets that folder's. A raw maker (mkdir, mkpath, an exclusive or writing open, a copy, a
# save file, a temporary file) may stand only in the files named below, each with the reason
# why what it makes is not beside a set or is given its modes there. Every raw maker is found
# from the code; a named file that no longer makes anything is a stale row and fails too.
# An open whose mode is held in a variable is not seen here: such a file opens what its
# caller made or names (a set's own files, opened by DataFile).
# Run: cmake -DSOURCE_DIR=<source folder> [-DEXTRA_DIR=<folder of more sources>]
#   -P cmake/CheckSetModes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()
file(REAL_PATH "${SOURCE_DIR}" SOURCE_DIR BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")

# file|why. Paths relative to the source folder.
set(layer_files
  "store/strings/setmodes.cpp|the layer itself: the set's or the group folder's modes"
  "store/datafileutilities.cpp|staged copies take the set's modes (SetModes::takeFrom) or their source's, and folders come from SetModes::makeCopyFolder"
  "store/setjournal.cpp|the journal is made owner-only and given the set's modes (SetModes::take)"
  "store/database.cpp|the mark lives in the user's own settings folder, and the note beside the set comes from SetModes::openToAppend"
  "store/indexentries.cpp|an index made again is written over the set's own index file in place"
  "store/datafile.cpp|a new set's own files, with the user's umask as a new set's take"
  "store/datafilecheck.cpp|the check's log goes into the user's own settings folder"
  "store/datafilecheckrun.cpp|the check keeps the set as found in the user's own settings folder"
  "store/setwriter.cpp|the log of boots lives in the user's own owner-only folder"
  "store/strings/settingsfile.cpp|the settings folder and files are the user's own (0700, 0600)"
  "store/strings/pluginsettings.cpp|a plug-in's settings folder and file are the user's own"
  "store/strings/targetfile.h|files the user names for output are his, with his umask"
  "store/strings/targetfile.cpp|files the user names for output are his, with his umask"
  "store/strings/filelinks.cpp|a moved file keeps its own modes, and its stand-in name is owner-only until it is replaced"
  "platform/desktop.cpp|the user's own runtime and data folders"
  "pluginhost/pluginaccess.cpp|a private owner-only copy of a plug-in"
  "filedialogs/partialfile.cpp|a partial file is given its set's modes (SetModes::takeFrom)"
  "filedialogs/getwritefiledialog.cpp|the chooser's New folder: a folder the user makes and names himself"
  "output/listprinter.cpp|a print to a file the user names"
  "manuscripts/makerefrun.cpp|a temporary file in the system's temporary folder (its log goes through TargetFile)"
  "app/mainwindowcommands.cpp|the user's own data folder, and a new set's files probed under their own names and removed"
  "plugins/editaddin/linkrefresh/linkupdate.cpp|a checked copy in a record folder is given the set's modes (SetModes::takeFrom)")

set(raw "(^|[^A-Za-z_0-9])(mkdir|mkpath|creat|fopen|create_directory|create_directories)\\(")
string(APPEND raw "|QFile::copy\\(|[.>]copy\\([^)]|O_CREAT|ofstream")
string(APPEND raw "|QSaveFile[ \t]+[A-Za-z_][A-Za-z_0-9]*[ \t]*[({;]|new QSaveFile")
string(APPEND raw "|QTemporaryFile[ \t]+[A-Za-z_][A-Za-z_0-9]*[ \t]*[({;]|new QTemporaryFile")
string(APPEND raw
  "|(^|[^A-Za-z_0-9])open\\([^)]*(WriteOnly|ReadWrite|Append|NewOnly|Truncate)")

set(allowed)
foreach(row ${layer_files})
  string(REPLACE "|" ";" parts "${row}")
  list(GET parts 0 path)
  list(LENGTH parts n)
  if(n LESS 2)
    message(FATAL_ERROR "${path}: a row without its reason")
  endif()
  list(APPEND allowed ${path})
endforeach()

set(roots store platform help recordui output find pluginhost listformats citeformats
  filedialogs recordtools manuscripts editor app plugins)
set(globs)
foreach(root ${roots})
  list(APPEND globs ${SOURCE_DIR}/${root}/*.h ${SOURCE_DIR}/${root}/*.cpp)
endforeach()
file(GLOB_RECURSE files FOLLOW_SYMLINKS RELATIVE ${SOURCE_DIR} ${globs})
set(sources)
foreach(file ${files})
  list(APPEND sources "${SOURCE_DIR}|${file}")
endforeach()
if(EXTRA_DIR)
  file(REAL_PATH "${EXTRA_DIR}" EXTRA_DIR BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  file(GLOB_RECURSE extra RELATIVE ${EXTRA_DIR} ${EXTRA_DIR}/*.h ${EXTRA_DIR}/*.cpp)
  foreach(file ${extra})
    list(APPEND sources "${EXTRA_DIR}|extra/${file}")
  endforeach()
endif()
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "No source file found under ${SOURCE_DIR}")
endif()

set(faults 0)
set(making)
foreach(source ${sources})
  string(REPLACE "|" ";" parts "${source}")
  list(GET parts 0 root)
  list(GET parts 1 file)
  if(file MATCHES "^extra/")
    string(REGEX REPLACE "^extra/" "" real "${file}")
    set(path ${root}/${real})
  else()
    set(path ${root}/${file})
  endif()
  file(STRINGS ${path} lines REGEX "${raw}")
  set(found FALSE)
  foreach(line ${lines})
    # A comment names a call; it makes nothing.
    if(line MATCHES "^[ \t]*(//|\\*)")
      continue()
    endif()
    set(found TRUE)
    if(NOT file IN_LIST allowed)
      string(STRIP "${line}" shown)
      message(SEND_ERROR "${file}: makes a file or folder without store/strings/setmodes: ${shown}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
  if(found)
    list(APPEND making ${file})
  endif()
endforeach()
foreach(file ${allowed})
  if(NOT file IN_LIST making)
    message(SEND_ERROR "${file} is named as a maker of files but makes none: drop its row")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} raw makers of files or folders")
endif()
list(LENGTH making makers)
message(STATUS "${count} files read; ${makers} make files, each for the reason its row gives")
